// "change-username": A new username, given the owner's PIN.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("change-username"));
