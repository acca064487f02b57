// "change-pin": The owner's PIN, given the current one.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("change-pin"));
