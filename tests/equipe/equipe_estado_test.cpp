#include "equipe/equipe_estado.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/estado_apoio.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

TEST(ResumoDaEquipe, IdENomeQuandoSaoTextos) {
    const struct {
        const char* json;
        ResumoEquipe esperado;
    } casos[] = {
        {R"({"id":"t1","nome":"Suporte","papel":"admin"})", {u"t1"_s, u"Suporte"_s}},
        {R"({"id":"t2"})", {u"t2"_s, QString()}},
        {R"({"id":7,"nome":["x"]})", {}},
        {R"("t3")", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ResumoEquipe::deJson(json::ler(QByteArray(c.json))), c.esperado) << c.json;
}

// The account server's stand-in answers "/acesso"; the account is signed in.
class EstadoDaEquipe : public EstadoComConta {
protected:
    void SetUp() override {
        EstadoComConta::SetUp();
        EquipeEstado::instance().reiniciarParaTeste();
        estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "ana@exemplo.com"));
        servidor.roteirizar("GET", u"/zu/equipe/acesso"_s,
                            apoio::Roteiro::json(200,
                                                 R"({"visivel":true,"equipes":[{"id":"t1","nome":"Suporte"},)"
                                                 R"(7,{"id":"t2","nome":"Vendas"}]})"));
    }
    void TearDown() override {
        EquipeEstado::instance().reiniciarParaTeste();
        EstadoComConta::TearDown();
    }
    static QStringList ids() {
        QStringList r;
        for (const ResumoEquipe& e : EquipeEstado::instance().equipes())
            r << e.id;
        return r;
    }
};

TEST_F(EstadoDaEquipe, LigarCarregaAsEquipesDaContaEmOrdem) {
    EquipeEstado& e = EquipeEstado::instance();
    QSignalSpy mudou(&e, &EquipeEstado::mudou);
    e.ligar();
    e.ligar(); // only the first call acts
    ate([&] { return !e.equipes().isEmpty(); });
    girar();
    EXPECT_EQ(ids(), (QStringList{u"t1"_s, u"t2"_s})) << "the element that is not an object is skipped";
    EXPECT_EQ(e.equipes()[1].nome, u"Vendas"_s);
    EXPECT_EQ(servidor.pedidosEm(u"/zu/equipe/acesso"_s).size(), 1);
    EXPECT_EQ(servidor.pedidosEm(u"/zu/equipe/acesso"_s)[0].cabecalho("authorization"), "Bearer chave-1");
    EXPECT_EQ(mudou.count(), 1);
    // The same account again asks nothing more.
    e.contaTalvezMudou();
    girar();
    EXPECT_EQ(servidor.pedidosEm(u"/zu/equipe/acesso"_s).size(), 1);
}

TEST_F(EstadoDaEquipe, SemContaEsvaziaEOutraContaRecarrega) {
    EquipeEstado& e = EquipeEstado::instance();
    e.contaTalvezMudou();
    ate([&] { return e.equipes().size() == 2; });
    estado().sessaoDaConta().definirContaParaTeste(std::nullopt);
    e.contaTalvezMudou();
    EXPECT_TRUE(e.equipes().isEmpty());
    // Signed out, a reload asks nothing.
    aguardar(e.carregar());
    EXPECT_EQ(servidor.pedidosEm(u"/zu/equipe/acesso"_s).size(), 1);
    // Another account: its own teams.
    servidor.roteirizar("GET", u"/zu/equipe/acesso"_s,
                        apoio::Roteiro::json(200, R"({"equipes":[{"id":"t9","nome":"Outra"}]})"));
    estado().sessaoDaConta().definirContaParaTeste(contaDe("u2", "bia@exemplo.com"));
    e.contaTalvezMudou();
    ate([&] { return ids() == QStringList{u"t9"_s}; });
}

TEST_F(EstadoDaEquipe, UmaFalhaDoServidorGuardaALista) {
    EquipeEstado& e = EquipeEstado::instance();
    aguardar(e.carregar());
    ASSERT_EQ(ids(), (QStringList{u"t1"_s, u"t2"_s}));
    servidor.roteirizar("GET", u"/zu/equipe/acesso"_s, apoio::Roteiro::json(500, R"({"error":"x"})"));
    EXPECT_ANY_THROW(aguardar(e.carregar()));
    EXPECT_EQ(ids(), (QStringList{u"t1"_s, u"t2"_s}));
    // An answer without a list is an empty list.
    servidor.roteirizar("GET", u"/zu/equipe/acesso"_s, apoio::Roteiro::json(200, R"({"visivel":false})"));
    aguardar(e.carregar());
    EXPECT_TRUE(e.equipes().isEmpty());
}

} // namespace
