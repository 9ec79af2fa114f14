// Read before any other header by every clang compile (the top CMakeLists.txt forces it in).
// libstdc++ 12.2 calls its own deprecated get_temporary_buffer from std::stable_sort, and
// clang warns at that call inside the library's header for every element type sorted; later
// libstdc++ releases silence it there themselves. The pragma covers that header only.
#pragma once
#if defined(__clang__) && __has_include(<bits/stl_tempbuf.h>)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <bits/stl_tempbuf.h>
#pragma clang diagnostic pop
#endif
