#pragma once
// Tables, rows and rules the gateway tests share; created after each database reset.
void createTestSchema();
