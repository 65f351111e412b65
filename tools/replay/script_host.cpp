#include "replay/script_host.h"
