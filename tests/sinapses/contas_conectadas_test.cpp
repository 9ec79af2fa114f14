#include "sinapses/contas_conectadas.h"

#include "apoio/conta_simulada.h"
#include "apoio/tarefa.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ContasConectadas, ScopesAreReadAsGooglesFullIdentifiers) {
    const QString g = u"https://www.googleapis.com/auth/"_s;
    struct Caso {
        QString escopos;
        ContasConectadas esperado;
    };
    const std::vector<Caso> casos = {
        {QString(), {}},
        {g + u"gmail.modify"_s, {true, false, false}},
        // The full-access Gmail scope alone.
        {u"https://mail.google.com/"_s, {true, false, false}},
        {g + u"gmail.readonly"_s, {false, false, false}},
        {u"\t"_s + g + u"calendar.events.readonly\n  "_s + g + u"drive.file "_s, {false, true, true}},
        {g + u"calendar "_s + g + u"drive.readonly "_s + g + u"gmail.modify"_s, {true, true, true}},
        // A bare name, or another prefix, is not Google's scope.
        {u"calendar drive gmail.modify https://evil.example/auth/drive"_s, {false, false, false}},
        {g + u"drive.filex"_s, {false, false, false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.escopos.toStdString());
        EXPECT_EQ(ContasConectadas::deEscopos(c.escopos), c.esperado);
    }
}

TEST(ContasConectadas, TheLookupReadsTheAccountsGoogleStateAndNothingOnAnyDoubt) {
    apoio::ContaSimulada servidor;
    apoio::DadosDaConta& d = *servidor.dadosDe(u"conta-principal"_s);
    d.conexoes.conectados.insert(u"google"_s);
    d.conexoes.escoposDoGoogle = u"https://mail.google.com/ https://www.googleapis.com/auth/drive"_s;
    QString conta = u"conta-principal"_s;
    QString chave = u"chave-principal"_s;
    bool trocarNoMeio = false;
    ContasConectadas::Fonte fonte;
    fonte.idDaConta = [&] { return conta; };
    fonte.cliente = [&]() -> QCoro::Task<std::optional<ZuSync>> {
        if (trocarNoMeio) conta = u"outra"_s;
        co_return ZuSync(servidor.base(), chave);
    };
    EXPECT_EQ(apoio::aguardar(ContasConectadas::carregar(fonte)), (ContasConectadas{true, false, true}));
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    const std::vector<Caso> casos = {
        {"nobody signed in", [&] { conta.clear(); }},
        {"an empty key", [&] { chave.clear(); }},
        {"the account changed meanwhile", [&] { trocarNoMeio = true; }},
        {"not connected", [&] { d.conexoes.conectados.clear(); }},
        {"the server fails", [&] { servidor.falhar("GET", u"/v1/zu/google"_s, {500}); }},
        {"an answer that is no JSON",
         [&] {
             servidor.falharAssim("GET", u"/v1/zu/google"_s, apoio::Falha{.status = 200, .malformado = true});
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conta = u"conta-principal"_s;
        chave = u"chave-principal"_s;
        trocarNoMeio = false;
        d.conexoes.conectados.insert(u"google"_s);
        c.preparar();
        EXPECT_EQ(apoio::aguardar(ContasConectadas::carregar(fonte)), ContasConectadas{});
    }
}
