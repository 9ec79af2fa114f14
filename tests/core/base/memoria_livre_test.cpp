#include "core/base/memoria_livre.h"

#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

qint64 residenteEmBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos.at(1).toLongLong() * 4096 : -1;
}

// The tests' own code is built without the sanitizers, so their runtime is looked for.
bool comOAlocadorDoSanitizador() {
    return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
}

// Blocks written through, so their pages are resident.
std::vector<void*> blocosEscritos(int quantos, size_t tamanho) {
    std::vector<void*> blocos;
    for (int i = 0; i < quantos; ++i) {
        blocos.push_back(std::malloc(tamanho));
        std::memset(blocos.back(), 1, tamanho);
    }
    return blocos;
}

} // namespace

// Once the limit is fixed, a block of 64 KB or more freed below one still in use goes back at
// once, even after a far larger block was freed (which moves the allocator's own limit up).
TEST(MemoriaLivre, LargeBlocksFreedGoBackAtOnceOnceTheLimitIsFixed) {
    if (comOAlocadorDoSanitizador()) GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
    memoria_livre::fixarLimiarDoMapeamento();
    std::free(blocosEscritos(1, 8 << 20).front());
    constexpr int kBlocos = 200;
    constexpr size_t kTamanho = 100 << 10;
    const std::vector<void*> blocos = blocosEscritos(kBlocos, kTamanho);
    void* topo = std::malloc(64);
    const qint64 antes = residenteEmBytes();
    for (void* b : blocos)
        std::free(b);
    EXPECT_LT(residenteEmBytes(), antes - qint64(kBlocos * kTamanho) / 2);
    std::free(topo);
}

// Memory freed between blocks still in use stays resident until it is given back: the pass
// returns it, and asks made at once share what it does.
TEST(MemoriaLivre, FreedPagesBetweenLiveBlocksGoBackToTheSystem) {
    if (comOAlocadorDoSanitizador()) GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
    // Under the 64 KB limit, so they come from the heap; each followed by a small block that
    // stays, so the heap cannot shrink from its top nor merge them.
    constexpr int kBlocos = 300;
    constexpr size_t kTamanho = 60 << 10;
    std::vector<void*> blocos, ficam;
    for (int i = 0; i < kBlocos; ++i) {
        blocos.push_back(blocosEscritos(1, kTamanho).front());
        ficam.push_back(std::malloc(16));
    }
    for (void* b : blocos)
        std::free(b);
    const qint64 antes = residenteEmBytes();
    const int feitos = memoria_livre::passesFeitos();
    memoria_livre::devolver();
    memoria_livre::devolver();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000));
    EXPECT_GE(memoria_livre::passesFeitos(), feitos + 1);
    EXPECT_LE(memoria_livre::passesFeitos(), feitos + 2);
    EXPECT_LT(residenteEmBytes(), antes - qint64(kBlocos * kTamanho) / 2);
    for (void* f : ficam)
        std::free(f);
}
