#include "core/avisos/contador_nao_lidas.h"

#include "core/avisos/contador_icone.h"
#include "core/base/assincrono.h"
#include "core/conta/conta_de_sync.h"

#include <QMetaObject>

namespace contador_nao_lidas {

namespace {
QMetaObject::Connection& ouvinte() {
    static QMetaObject::Connection c;
    return c;
}

void recontar() {
    assincrono::soltar(ContadorIcone::instance().atualizar(contagemAtual()),
                       QStringLiteral("[contador] nao atualizei o icone: "));
}
} // namespace

int contagemAtual() {
    // Signed out nothing counts; the per-account sources add their counts here as they arrive.
    const app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || !conta->contaConectada()) return 0;
    int total = 0;
    return total;
}

void ligarContadorNaoLidas() {
    if (ouvinte()) return;
    if (app_state::ContaDeSync* conta = app_state::contaDeSync()) ouvinte() = conta->aoMudarConta(&recontar);
    recontar();
}

QCoro::Task<> desligarContadorNaoLidas() {
    QObject::disconnect(ouvinte());
    ouvinte() = {};
    co_await ContadorIcone::instance().limpar();
}

bool _ligado() {
    return bool(ouvinte());
}

} // namespace contador_nao_lidas
