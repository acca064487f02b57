// "register": A new account (shop or customer) with its owner PIN.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("register"));
