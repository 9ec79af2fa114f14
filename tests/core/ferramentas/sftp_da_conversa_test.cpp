// An SSH project's instruction files and validators are read over the conversation's own
// cached file channel: one channel while the connection lasts, a new one after a
// reconnection, none once the terminal is disconnected.

#include "core/ferramentas/projeto_ssh_apoio.h"

#include "apoio/tarefa.h"
#include "core/terminal/cliente_ssh.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;

class SftpDaConversa : public projeto_ssh_teste::ProjetoEmSsh {};

TEST_F(SftpDaConversa, TheConversationsChannelServesItsProjectsReads) {
    escrever(u"LUMORA.md"_s, "Regra do servidor: testes antes de tudo.\n");
    escrever(u"package.json"_s, R"({"scripts": {"test": "true"}})");
    Ferramentas& f = Ferramentas::instance();
    const std::shared_ptr<ClienteSsh> cliente = terminal->clienteSsh();
    const int antes = cliente->canaisAbertos.load();

    const QString instrucoes = aguardar(f.instrucoesDoProjetoRemoto(Zona{}, projeto, u"c1"_s, true));
    EXPECT_TRUE(instrucoes.contains(u"Regra do servidor: testes antes de tudo."_s)) << instrucoes.toStdString();
    EXPECT_EQ(cliente->canaisAbertos.load(), antes + 1) << "every read went over one channel";
    const auto canal = aguardar(f._sftpDaConversa(u"c1"_s, projeto));
    ASSERT_TRUE(canal);
    EXPECT_EQ(canal->cliente, cliente);
    EXPECT_EQ(aguardar(f._sftpDaConversa(u"c1"_s, projeto)), canal);
    EXPECT_EQ(f.cacheSftp().tamanho(), 1);

    // The validator comes from the server's marker file.
    const Acao validacao = rodar(u"validar_projeto"_s, Json::object());
    EXPECT_EQ(validacao.detalhe, u"npm run test"_s) << validacao.rotulo.toStdString();

    // Another project's server is not this connection.
    Projeto outro = projeto;
    outro.porta = projeto.porta + 1;
    EXPECT_FALSE(aguardar(f._sftpDaConversa(u"c1"_s, outro)));
    EXPECT_EQ(f.cacheSftp().tamanho(), 0) << "the conversation's channel is forgotten";

    // A reconnection: a new client, a new channel.
    const Servidor servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()};
    aguardar(terminal->conectar(servidor));
    const auto depois = aguardar(f._sftpDaConversa(u"c1"_s, projeto));
    ASSERT_TRUE(depois);
    EXPECT_NE(depois, canal);
    EXPECT_EQ(depois->cliente, terminal->clienteSsh());

    // Disconnected: no channel, and the cache lets it go.
    aguardar(terminal->desconectar());
    EXPECT_FALSE(aguardar(f._sftpDaConversa(u"c1"_s, projeto)));
    EXPECT_EQ(f.cacheSftp().tamanho(), 0);
    EXPECT_TRUE(aguardar(f.instrucoesDoProjetoRemoto(Zona{}, projeto, u"c1"_s, true)).isEmpty());
}

} // namespace
