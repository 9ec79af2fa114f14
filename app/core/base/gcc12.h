#pragma once

// GCC 12 and coroutines: the one explanation that every work-around points to.
//
// Inside a `co_await` expression GCC 12 mishandles temporaries: a braced temporary, the
// result of a conditional expression and a capturing lambda written in place are
// destroyed twice (a double free the sanitizers catch, silent corruption without them),
// and braced initializer lists there are rejected. Default arguments of coroutines are
// mishandled too. So the code names such values in a local before the `co_await` and
// awaits the named value (or a task built from it), and coroutines take no default
// arguments: plain wrappers supply them.
//
// This header holds no code; it is included nowhere.
