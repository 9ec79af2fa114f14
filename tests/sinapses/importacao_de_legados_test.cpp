// A companion's merged messages with files reach the account's conversation: the import
// through the companions' route, then each file through the real account mirror, against the
// account stand-in and a real database; a file that cannot go keeps its message local, so it
// is offered again at the next load.

#include "apoio/sinapses_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/espelho/espelho_apoio.h"

#include "core/projetos/casa_lumora.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"

#include <QDir>
#include <QFile>

#include <map>

namespace {

// Only the name is taken from the path and the disk is not touched, so a part can just as well
// describe a file that does not exist. It starts with storage "local", which is what the upload
// has to change.
ContentPart documento(const QString& caminho) {
    ContentPart::Campos c;
    c.type = u"doc"_qs;
    c.path = caminho;
    c.nome = QFileInfo(caminho).fileName();
    c.mime = u"application/pdf"_qs;
    c.storage = u"local"_qs;
    return ContentPart(std::move(c));
}

// Joins the companions' state to the real pieces: requests go through SinapsesApi, messages
// through the database and files through the mirror, so an import runs end to end.
class ImportacaoDeLegados : public EspelhoTeste {
protected:
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste& sinapses = apoio::sinapsesDoPrograma();

    void SetUp() override {
        EspelhoTeste::SetUp();
        const QString base = conta.base();
        // The address is captured by value because the provider is called long after SetUp's local
        // is gone.
        SinapsesApi::definirCredencial([base]() -> QCoro::Task<std::optional<SinapsesApi::Credencial>> {
            co_return SinapsesApi::Credencial{base, u"chave-zu"_qs};
        });
        // The state is made anew before the account and the ports are filled in below, so each
        // case starts with its own.
        sinapses.refazer();
        sinapses.contaAtual = [] { return u"ana"_qs; };
        sinapses.pedirAoServidor = [](QByteArray verbo, QString caminho, Json corpo) {
            return SinapsesApi::pedir(std::move(verbo), std::move(caminho), std::move(corpo));
        };
        sinapses.portasDosLegados.lerConversa = [](QString id) {
            return servicos::db().getConversation(std::move(id));
        };
        sinapses.portasDosLegados.listarMensagens = [](QString id) {
            return servicos::db().listMessages(std::move(id));
        };
        sinapses.portasDosLegados.gravarMensagem = [](Message m) {
            return servicos::db().upsertMessage(std::move(m));
        };
        // The port holds this fixture and looks up the mirror when a file is sent, not when the
        // port is set.
        sinapses.portasDosLegados.subirAnexos = [this](Conversation c, QString remota, Message m) {
            return espelho->subirAnexosLegadosDaSinapse(std::move(c), std::move(remota), std::move(m));
        };
    }
    void TearDown() override {
        // The companions' state and the credential are let go first, while the base fixture they
        // were set up on still stands.
        sinapses.refazer();
        SinapsesApi::definirCredencial({});
        EspelhoTeste::TearDown();
    }
    // Stores one user message in the fixed conversation, which each case saves beforehand. The
    // write is awaited, so the message is in the database before an import reads it.
    Message legado(const QString& id, QList<ContentPart> partes, qint64 quando) {
        Message m(id, u"sinapse-sin-1"_qs, u"user"_qs, std::move(partes), quando, quando);
        aguardar(servicos::db().upsertMessage(m));
        return m;
    }
    // Keyed by id, so the checks do not depend on the order of the list.
    std::map<QString, Message> guardadas() {
        std::map<QString, Message> r;
        for (const Message& m : aguardar(servicos::db().listMessages(u"sinapse-sin-1"_qs)))
            r.emplace(m.id, m);
        return r;
    }
};

} // namespace

// Three messages take three paths: d1 has text and a real file, d2 only a file that is missing
// from the disk, and t3 only text. All three are offered, but d2 alone must stay local.
TEST_F(ImportacaoDeLegados, OArquivoDeUmLegadoSobeParaAConversaDaContaEOQueNaoSobeFicaLocal) {
    Zerudad lia;
    lia.id = u"sin-1"_qs;
    lia.nome = u"Lia"_qs;
    lia.conversaId = u"sinapse-sin-1"_qs;
    conta.sinapses = {lia.toJson()};
    Conversation c(u"sinapse-sin-1"_qs, u"Lia"_qs, u"zu"_qs, u"m"_qs, kInicioMs, kInicioMs, host.dono);
    c.origem = u"sinapse"_qs;
    aguardar(servicos::db().upsertConversation(c));
    sinapses.estado().registrarParaTeste(lia, c.id);

    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"documentos"_qs);
    const QString contrato = QDir(pasta).filePath(u"contrato.pdf"_qs);
    {
        // The inner scope closes the file, which flushes its bytes before the import reads them.
        QFile f(contrato);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 contrato");
    }
    legado(u"sinapse-legado-d1"_qs, {ContentPart::text(u"segue o contrato"_qs), documento(contrato)},
           kInicioMs);
    // Nothing ever writes this file, so the message can be offered but its upload has nothing to
    // read.
    legado(u"sinapse-legado-d2"_qs, {documento(QDir(pasta).filePath(u"sumiu.pdf"_qs))}, kInicioMs + 1000);
    legado(u"sinapse-legado-t3"_qs, {ContentPart::text(u"obrigada"_qs)}, kInicioMs + 2000);

    aguardar(sinapses.estado()._importarLegado(lia));

    const auto importacoes = conta.servidor.pedidosEm(u"/v1/zu/sinapses/sin-1/conversa"_qs);
    // A fatal check, since the next line indexes the first request.
    ASSERT_EQ(importacoes.size(), 1);
    const Json corpo = json::ler(importacoes[0].corpo);
    ASSERT_EQ(corpo["mensagens"].size(), 3);
    EXPECT_EQ(corpo["mensagens"][0]["tem_anexos"], true);
    // Comparing the whole object also catches an extra field. The time goes in whole seconds: d2
    // was stored at kInicioMs + 1000, which divided by 1000 is one more than kInicioMs / 1000.
    EXPECT_EQ(corpo["mensagens"][1], (Json{{"id", "sinapse-legado-d2"},
                                           {"papel", "user"},
                                           {"texto", ""},
                                           {"tem_anexos", true},
                                           {"quando", kInicioMs / 1000 + 1}}))
        << "a file alone still goes";
    // Without files the field is left out, not sent as false.
    EXPECT_FALSE(corpo["mensagens"][2].contains("tem_anexos"));

    // The file went to the account's conversation the import answered, as the message's own.
    ASSERT_EQ(conta.arquivosRecebidos.size(), 1);
    const Json& arquivos = conta.arquivosRecebidos[0];
    ASSERT_EQ(arquivos["files"].size(), 1);
    EXPECT_EQ(arquivos["files"][0]["name"], "contrato.pdf");
    EXPECT_EQ(arquivos["message_id"], "sinapse-legado-d1");
    EXPECT_EQ(conta.servidor.pedidosEm(u"/v1/zu/conversations/srv-sinapse-sin-1/files"_qs).size(), 1);

    const std::map<QString, Message> depois = guardadas();
    ASSERT_EQ(depois.size(), 3);
    // Part 0 is the text and part 1 the document. at() throws on a missing id where operator[]
    // would add an empty message.
    EXPECT_TRUE(depois.at(u"sinapse-legado-d1"_qs).parts[1].naNuvem());
    EXPECT_EQ(depois.at(u"sinapse-legado-d1"_qs).syncState, u"synced"_qs);
    EXPECT_EQ(depois.at(u"sinapse-legado-d2"_qs).syncState, u"local"_qs) << "its file is still only here";
    EXPECT_EQ(depois.at(u"sinapse-legado-t3"_qs).syncState, u"synced"_qs);

    // The next import offers only the one whose file is still here.
    conta.servidor.limparPedidos();
    aguardar(sinapses.estado()._importarLegado(lia));
    const auto segunda = conta.servidor.pedidosEm(u"/v1/zu/sinapses/sin-1/conversa"_qs);
    ASSERT_EQ(segunda.size(), 1);
    const Json outra = json::ler(segunda[0].corpo);
    ASSERT_EQ(outra["mensagens"].size(), 1);
    EXPECT_EQ(outra["mensagens"][0]["id"], "sinapse-legado-d2");
    // The count covers both imports: one file from the first, none from the second.
    EXPECT_EQ(conta.arquivosRecebidos.size(), 1) << "the uploaded file never goes twice";
}

// A conversation deleted while its slice was on the way is not brought back by the marks.
TEST_F(ImportacaoDeLegados, UmaConversaApagadaDuranteOEnvioNaoVolta) {
    Zerudad lia;
    lia.id = u"sin-1"_qs;
    lia.nome = u"Lia"_qs;
    lia.conversaId = u"sinapse-sin-1"_qs;
    conta.sinapses = {lia.toJson()};
    Conversation c(u"sinapse-sin-1"_qs, u"Lia"_qs, u"zu"_qs, u"m"_qs, kInicioMs, kInicioMs, host.dono);
    c.origem = u"sinapse"_qs;
    aguardar(servicos::db().upsertConversation(c));
    sinapses.estado().registrarParaTeste(lia, c.id);
    legado(u"sinapse-legado-t1"_qs, {ContentPart::text(u"oi"_qs)}, kInicioMs);

    apoio::Falha lenta;
    lenta.status = 0;
    // The late answer leaves a gap between the request and the marks, and the deletion has to fall
    // inside it.
    lenta.atrasoMs = 5'000;
    conta.falharAssim("POST", u"/v1/zu/sinapses/sin-1/conversa"_qs, lenta);
    bool terminou = false;
    QString falha;
    auto tarefa = [&]() -> QCoro::Task<> {
        try {
            co_await sinapses.estado()._importarLegado(lia);
        } catch (...) {
            // The error is kept as text so that the wait below still ends and the check can print
            // it.
            falha = depuracao::textoDoErro(std::current_exception());
        }
        terminou = true;
    }();
    // Deleting before the request is out would test another path: the import has to have read its
    // messages already.
    ASSERT_TRUE(
        apoio::girarAte([&] { return conta.pedidos("POST", u"/v1/zu/sinapses/sin-1/conversa"_qs) == 1; }));
    aguardar(servicos::db().excluirConversa(c.id));
    // Exactly the delay set above, which lets the answer through now that the conversation is
    // gone.
    relogio::RelogioManual::atual()->avancar(5'000);
    ASSERT_TRUE(apoio::girarAte([&] { return terminou; }, 20'000));
    EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
    // The port writes messages with an upsert, so marking one as synced without looking first
    // could create it again. Both the messages and the conversation must still be absent.
    EXPECT_TRUE(aguardar(servicos::db().listMessages(c.id)).isEmpty());
    EXPECT_FALSE(aguardar(servicos::db().getConversation(c.id)).has_value());
}
