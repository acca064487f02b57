// "check-username": Whether a username is taken, and whether its account finished onboarding.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("check-username"));
