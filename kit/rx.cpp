// Home of RxNotifier's generated code.
#include "kit/rx.h"
