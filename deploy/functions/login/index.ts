// "login": Sign-in with a username and the owner's or the staff PIN.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("login"));
