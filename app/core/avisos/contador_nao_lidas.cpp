#include "core/avisos/contador_nao_lidas.h"

#include "core/avisos/contador_icone.h"
#include "core/base/assincrono.h"
#include "core/portas/conta_de_sync.h"

#include <QList>
#include <QMetaObject>

namespace contador_nao_lidas {

namespace {
QList<QMetaObject::Connection>& ouvintes() {
    static QList<QMetaObject::Connection> c;
    return c;
}

ListaDoContador& listaLida() {
    static ListaDoContador l;
    return l;
}

QList<FonteDoContador>& fontes() {
    static QList<FonteDoContador> f;
    return f;
}

// Who answers the badge the counter was switched on for.
std::function<ContadorIcone&()>& iconeLigado() {
    static std::function<ContadorIcone&()> i;
    return i;
}

void recontar() {
    if (!iconeLigado()) return;
    assincrono::soltar(iconeLigado()().atualizar(contagemAtual()),
                       QStringLiteral("[contador] nao atualizei o icone: "));
}
} // namespace

int contagemAtual() {
    // Signed out nothing counts; the per-account sources add their counts here as they arrive.
    const app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta || !conta->contaConectada()) return 0;
    int total = 0;
    // Listed conversations whose finished work the person has not looked at yet.
    const QStringList ids = listaLida().ids ? listaLida().ids() : QStringList();
    if (listaLida().concluidasNaoLidas) total += listaLida().concluidasNaoLidas(ids);
    for (const FonteDoContador& f : std::as_const(fontes()))
        if (f.contagem) total += f.contagem();
    return total;
}

void ligarContadorNaoLidas(std::function<ContadorIcone&()> icone, ListaDoContador lista) {
    if (!ouvintes().isEmpty()) return;
    iconeLigado() = std::move(icone);
    listaLida() = std::move(lista);
    if (app_state::ContaDeSync* conta = app_state::contaDeSync())
        ouvintes() << conta->aoMudarConta(&recontar);
    if (listaLida().aoMudarMarcas) ouvintes() << listaLida().aoMudarMarcas(&recontar);
    for (const FonteDoContador& f : std::as_const(fontes()))
        if (f.aoMudar) ouvintes() += f.aoMudar(&recontar);
    if (listaLida().aoMudar) ouvintes() << listaLida().aoMudar(&recontar);
    recontar();
}

QCoro::Task<> desligarContadorNaoLidas(ContadorIcone& icone) {
    for (const QMetaObject::Connection& c : std::as_const(ouvintes()))
        QObject::disconnect(c);
    ouvintes().clear();
    iconeLigado() = nullptr;
    co_await icone.limpar();
}

void adicionarFonte(FonteDoContador fonte) {
    fontes() << fonte;
    if (ouvintes().isEmpty()) return;
    if (fonte.aoMudar) ouvintes() += fonte.aoMudar(&recontar);
    recontar();
}

void esquecerFontesParaTeste() {
    fontes().clear();
}

bool ligadoParaTeste() {
    return !ouvintes().isEmpty();
}

} // namespace contador_nao_lidas
