#include "core/avisos/push.h"

#include "apoio/avisos_do_processo.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"

#include <gtest/gtest.h>

namespace {

const QString kUuid = QStringLiteral("3f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f");

DestinoDoAviso destino(TipoDeDestino tipo) {
    DestinoDoAviso d;
    d.tipo = tipo;
    return d;
}

} // namespace

TEST(DestinoDoLink, CadaHostComSuaForma) {
    const QString hex = QString(32, u'a');
    auto conversaCom = [](std::optional<QString> aba) {
        DestinoDoAviso d = destino(TipoDeDestino::conversa);
        d.conversaId = kUuid.toUpper();
        d.aba = std::move(aba);
        return d;
    };
    auto com = [](TipoDeDestino t, auto preencher) {
        DestinoDoAviso d = destino(t);
        preencher(d);
        return d;
    };
    struct Caso {
        QString link;
        std::optional<DestinoDoAviso> esperado;
    };
    const Caso casos[] = {
        {u"lumora://conversa/" + kUuid.toUpper() + u"?aba=longa", conversaCom(QStringLiteral("longa"))},
        {u"lumora://conversa/" + kUuid.toUpper() + u"?aba=Longa", conversaCom(std::nullopt)},
        {QStringLiteral("lumora://conversa/nao-e-uuid"), std::nullopt},
        {QStringLiteral("LUMORA://EQUIPE/convite/abcdefghij_-1234"),
         com(TipoDeDestino::equipe,
             [](DestinoDoAviso& d) { d.convite = QStringLiteral("abcdefghij_-1234"); })},
        {QStringLiteral("lumora://equipe/convite/abcdefghij_-123"), std::nullopt},
        {QStringLiteral("lumora://equipe"), destino(TipoDeDestino::equipe)},
        {u"lumora://equipe/" + hex + u"/sala/" + QString(32, u'b'), com(TipoDeDestino::equipe,
                                                                        [&](DestinoDoAviso& d) {
                                                                            d.equipeId = hex;
                                                                            d.salaId = QString(32, u'b');
                                                                        })},
        {u"lumora://equipe/" + hex + u"/sala/xyz",
         com(TipoDeDestino::equipe, [&](DestinoDoAviso& d) { d.equipeId = hex; })},
        {QStringLiteral("lumora://mensagens/wa:conta.1/5511999@c.us?acao=apagar"),
         com(TipoDeDestino::mensagens,
             [](DestinoDoAviso& d) {
                 d.contaDoCanal = QStringLiteral("wa:conta.1");
                 d.conversaDoCanal = QStringLiteral("5511999@c.us");
             })},
        {QStringLiteral("lumora://mensagens/wa:conta.1/5511999@c.us?acao=assumir"),
         com(TipoDeDestino::mensagens,
             [](DestinoDoAviso& d) {
                 d.contaDoCanal = QStringLiteral("wa:conta.1");
                 d.conversaDoCanal = QStringLiteral("5511999@c.us");
                 d.acao = QStringLiteral("assumir");
             })},
        {QStringLiteral("lumora://mensagens/WA:conta/x"), std::nullopt},
        {QStringLiteral("lumora://whatsapp/5511999"),
         com(TipoDeDestino::mensagens,
             [](DestinoDoAviso& d) { d.conversaDoCanal = QStringLiteral("5511999"); })},
        {QStringLiteral("lumora://whatsapp/12345"), std::nullopt},
        {QStringLiteral("lumora://conexao?provedor=whatsapp&status=success"),
         destino(TipoDeDestino::mensagens)},
        {QStringLiteral("lumora://conexao?provedor=whatsapp&status=error"), std::nullopt},
        {QStringLiteral("lumora://sinapse/ana_1-x"),
         com(TipoDeDestino::sinapse, [](DestinoDoAviso& d) { d.sinapseId = QStringLiteral("ana_1-x"); })},
        {QStringLiteral("lumora://sinapse/a/b"), std::nullopt},
        {QStringLiteral("lumora://tarefas?aba=longa"),
         com(TipoDeDestino::tarefas, [](DestinoDoAviso& d) { d.aba = QStringLiteral("longa"); })},
        {QStringLiteral("lumora://avisos/qualquer/coisa"), destino(TipoDeDestino::avisos)},
        {QStringLiteral("lumora://creditos"), destino(TipoDeDestino::creditos)},
        {QStringLiteral("lumora://atualizar"), destino(TipoDeDestino::atualizar)},
        {QStringLiteral("lumora://desconhecido"), std::nullopt},
        {u"https://app.x/conversa/" + kUuid, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(push::destinoDoLink(c.link), c.esperado);
    }
}

class AvisoDoAparelho : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::refazerNotificacoes();
        auto& p = sessao;
        p.contaAtual = [this] { return conta; };
        p.idDoAparelho = []() -> QCoro::Task<QString> { co_return QStringLiteral("aparelho-1"); };
        p.emPrimeiroPlano = [this] { return primeiroPlano; };
        p.requisitar = [this](QString metodo, QString caminho, Json corpo) -> QCoro::Task<Json> {
            enviados.append({metodo + u' ' + caminho, corpo});
            co_return Json::object();
        };
    }
    // The session under test, over the process's own store and notices.
    PushLumora sessao{apoio::avisosDoProcesso()};
    QString conta = QStringLiteral("u1");
    bool primeiroPlano = false;
    QList<QPair<QString, Json>> enviados;
};

TEST_F(AvisoDoAparelho, NoFundoAvisaAquiEAvisaOsOutrosAparelhos) {
    sessao.abrirSessao();
    apoio::aguardar(sessao.avisarDoAparelho(QStringLiteral("m1#3#pausada"), QStringLiteral("lumora://x"),
                                            QStringLiteral("Texto"), QStringLiteral("Título")));
    const auto& pedidos = servicos::notificacoes().pedidosParaTeste();
    ASSERT_EQ(pedidos.size(), 1);
    // FNV-1a 32 of the key: the same id in every run.
    EXPECT_EQ(pedidos[0].id, 4400 + int(Notificacoes::hashEstavel(QStringLiteral("m1#3#pausada")) % 500));
    EXPECT_EQ(pedidos[0].titulo, u"Título");
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0].first, u"POST evento");
    EXPECT_EQ(enviados[0].second,
              json::ler(std::string_view(
                  R"({"tipo":"tarefa","titulo":"Título","texto":"Texto","link":"lumora://x",
                                          "chave":"m1#3#pausada","aparelho_id":"aparelho-1"})")));
}

TEST_F(AvisoDoAparelho, NaFrenteNadaSemContaSoOAvisoLocal) {
    sessao.abrirSessao();
    primeiroPlano = true;
    apoio::aguardar(
        sessao.avisarDoAparelho(QStringLiteral("k"), {}, QStringLiteral("t"), QStringLiteral("T")));
    EXPECT_TRUE(servicos::notificacoes().pedidosParaTeste().isEmpty());
    EXPECT_TRUE(enviados.isEmpty());

    primeiroPlano = false;
    sessao.encerrarSessaoLocal();
    conta.clear();
    apoio::aguardar(
        sessao.avisarDoAparelho(QStringLiteral("k"), {}, QStringLiteral("t"), QStringLiteral("T")));
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 1);
    EXPECT_TRUE(enviados.isEmpty());

    // No way to tell the foreground: counts as in front.
    sessao.emPrimeiroPlano = nullptr;
    apoio::aguardar(
        sessao.avisarDoAparelho(QStringLiteral("k"), {}, QStringLiteral("t"), QStringLiteral("T")));
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 1);
}

TEST_F(AvisoDoAparelho, SessaoEncerradaDuranteOAvisoNaoEnvia) {
    sessao.abrirSessao();
    sessao.idDoAparelho = [this]() -> QCoro::Task<QString> {
        sessao.encerrarSessaoLocal();
        co_return QStringLiteral("aparelho-1");
    };
    apoio::aguardar(
        sessao.avisarDoAparelho(QStringLiteral("k"), {}, QStringLiteral("t"), QStringLiteral("T")));
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 1);
    EXPECT_TRUE(enviados.isEmpty());
}

// The notice shown here is the one of the session's host: a session over notices of its own
// leaves the process's untouched.
TEST_F(AvisoDoAparelho, OAvisoDaquiSaiNosAvisosDoAnfitriao) {
    struct AvisosProprios final : AnfitriaoDoPush, AnfitriaoDasNotificacoes {
        Store& store() override { return servicos::store(); }
        Notificacoes& notificacoes() override { return proprias; }
        void tocarNoComputador() override {}
        std::optional<RemetenteDoAviso> remetenteDaResposta(const QString&,
                                                            const std::optional<ProviderProfile>&) override {
            return std::nullopt;
        }
        Notificacoes proprias{*this, Notificacoes::Pedidos::anotar};
    } anfitriao;
    PushLumora propria(anfitriao);
    propria.emPrimeiroPlano = [] { return false; };
    apoio::aguardar(
        propria.avisarDoAparelho(QStringLiteral("k"), {}, QStringLiteral("t"), QStringLiteral("T")));
    ASSERT_EQ(anfitriao.proprias.pedidosParaTeste().size(), 1);
    EXPECT_EQ(anfitriao.proprias.pedidosParaTeste()[0].titulo, u"T");
    EXPECT_TRUE(servicos::notificacoes().pedidosParaTeste().isEmpty());
}
