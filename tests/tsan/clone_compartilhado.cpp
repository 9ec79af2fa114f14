// Built into the test programs of a ThreadSanitizer tree only (scripts/tsan).
//
// Qt starts a child with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's memory
// until it execs. ThreadSanitizer's clone interceptor then does its after-fork bookkeeping in
// the child on the parent's own thread state, and the parent's aborts on a check of it. The
// interceptor is a weak symbol: this one takes its place, hands a clone that shares the memory
// straight to the C library (the child only execs; nothing of it is ours to watch) and any
// other clone to the interceptor.

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int __interceptor_clone(int (*fn)(void*), void* pilha, int flags, void* arg, ...);

extern "C" int clone(int (*fn)(void*), void* pilha, int flags, void* arg, ...) {
    va_list resto;
    va_start(resto, arg);
    pid_t* pidDoPai = va_arg(resto, pid_t*);
    void* tls = va_arg(resto, void*);
    pid_t* pidDoFilho = va_arg(resto, pid_t*);
    va_end(resto);
    if (flags & CLONE_VM) {
        using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
        static const auto real = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
        return real(fn, pilha, flags, arg, pidDoPai, tls, pidDoFilho);
    }
    return __interceptor_clone(fn, pilha, flags, arg, pidDoPai, tls, pidDoFilho);
}
