// "notify": One user's notice to another; who may notify whom is decided in SQL.
import { serve, sqlFunction } from "../_shared/server_function.ts";

serve(sqlFunction("notify"));
