// The root's database, which every host's DbDoProcesso answers and the screens reach through
// servicos.h. It lives until static destruction, as the process's one always did; the orderly
// close (backup, checkpoint) is the shutdown's, while the application still exists.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "data/db.h"

#include <memory>
#include <utility>

namespace {

struct BancoAtual {
    Db::Configuracao configuracao;
    std::unique_ptr<Db> banco;
};

BancoAtual& atual() {
    static BancoAtual b;
    return b;
}

} // namespace

// Made on first use, with the configuration of the last reset (the defaults in the program).
Db& bancoDaRaiz() {
    BancoAtual& b = atual();
    if (!b.banco) b.banco = std::make_unique<Db>(b.configuracao);
    return *b.banco;
}

void refazerBancoDaRaiz(Db::Configuracao configuracao) {
    BancoAtual& b = atual();
    b.configuracao = std::move(configuracao);
    b.banco.reset();
}

Db& ObjetosDaRaiz::db() {
    return bancoDaRaiz();
}
