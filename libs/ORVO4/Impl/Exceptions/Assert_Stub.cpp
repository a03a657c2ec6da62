// TEMPORARY stub until the assertion report lands.
#include "Exceptions/Assert.h"
#include <stdexcept>
namespace JQZ_ORVO {
bool Report_Assertion(const char*, int, const char* expr, const char*) { throw std::logic_error(expr); }
}
