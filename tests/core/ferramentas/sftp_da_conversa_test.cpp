// An SSH project's instruction files, validators and the files its tools read are read over
// the conversation's own cached file channel: one channel while the connection lasts, a new
// one after a reconnection, none once the terminal is disconnected.

#include "core/ferramentas/projeto_ssh_apoio.h"

#include "apoio/executor_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/ssh/cliente_ssh.h"
#include "core/app_state/servicos.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;

class SftpDaConversa : public projeto_ssh_teste::ProjetoEmSsh {};

TEST_F(SftpDaConversa, TheConversationsChannelServesItsProjectsReads) {
    escrever(u"LUMORA.md"_s, "Regra do servidor: testes antes de tudo.\n");
    escrever(u"package.json"_s, R"({"scripts": {"test": "true"}})");
    Ferramentas& f = apoio::executorDeTeste();
    const std::shared_ptr<ClienteSsh> cliente = terminal->clienteSsh();
    const int antes = cliente->canaisAbertos.load();

    const QString instrucoes = aguardar(f.instrucoesDoProjetoRemoto(Zona{}, projeto, u"c1"_s, true));
    EXPECT_TRUE(instrucoes.contains(u"Regra do servidor: testes antes de tudo."_s)) << instrucoes.toStdString();
    EXPECT_EQ(cliente->canaisAbertos.load(), antes + 1) << "every read went over one channel";
    const auto canal = aguardar(f.sftpDaConversa(u"c1"_s, projeto));
    ASSERT_TRUE(canal);
    EXPECT_EQ(canal->cliente, cliente);
    EXPECT_EQ(aguardar(f.sftpDaConversa(u"c1"_s, projeto)), canal);
    EXPECT_EQ(f.cacheSftp().tamanho(), 1);

    // The validator comes from the server's marker file.
    const Acao validacao = rodar(u"validar_projeto"_s, Json::object());
    EXPECT_EQ(validacao.detalhe, u"npm run test"_s) << validacao.rotulo.toStdString();

    // Another project's server is not this connection.
    Projeto outro = projeto;
    outro.porta = projeto.porta + 1;
    EXPECT_FALSE(aguardar(f.sftpDaConversa(u"c1"_s, outro)));
    EXPECT_EQ(f.cacheSftp().tamanho(), 0) << "the conversation's channel is forgotten";

    // A reconnection: a new client, a new channel.
    const Servidor servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()};
    aguardar(terminal->conectar(servidor));
    const auto depois = aguardar(f.sftpDaConversa(u"c1"_s, projeto));
    ASSERT_TRUE(depois);
    EXPECT_NE(depois, canal);
    EXPECT_EQ(depois->cliente, terminal->clienteSsh());

    // Disconnected: no channel, and the cache lets it go.
    aguardar(terminal->desconectar());
    EXPECT_FALSE(aguardar(f.sftpDaConversa(u"c1"_s, projeto)));
    EXPECT_EQ(f.cacheSftp().tamanho(), 0);
    EXPECT_TRUE(aguardar(f.instrucoesDoProjetoRemoto(Zona{}, projeto, u"c1"_s, true)).isEmpty());
}

// Another conversation's terminal to the same server is registered first, so the first live
// connection there is not "c2"'s: "c2"'s tools still read over "c2"'s own channel, opened once
// and handed out again for every later read, listing and search; a write, or a change made on
// the server, is seen by the next read (the channel holds no file's bytes); a reconnection
// takes a new channel; a project on another server is not read over it.
TEST_F(SftpDaConversa, TheToolsReadsGoOverTheirConversationsOwnChannel) {
    escrever(u"notas.txt"_s, "primeira\n");
    escrever(u"src/a.py"_s, "print(1)\n");
    const Servidor servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()};
    const std::shared_ptr<Terminal> proprio = servicos::terminais().de(u"c2"_s);
    aguardar(proprio->conectar(servidor));
    ASSERT_TRUE(proprio->conectado());
    const std::shared_ptr<ClienteSsh> deC1 = terminal->clienteSsh();
    const std::shared_ptr<ClienteSsh> deC2 = proprio->clienteSsh();
    ASSERT_NE(deC1, deC2);
    ASSERT_EQ(servicos::terminais().conectadoEm(projeto.host, projeto.usuario, projeto.porta), terminal);
    const int antesC1 = deC1->canaisAbertos.load();
    const int antesC2 = deC2->canaisAbertos.load();
    Ferramentas& f = apoio::executorDeTeste();
    const auto emC2 = [&](const QString& nome, const Json& argumentos) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        // As a turn calls it: the zone names the conversation.
        return aguardar(f.executar(Zona{}.comConversa(u"c2"_s), nome, argumentos, u"c2"_s, o));
    };

    Acao lido = emC2(u"ler_arquivo"_s, Json{{"caminho", "notas.txt"}});
    EXPECT_TRUE(lido.ok) << lido.saida.toStdString();
    EXPECT_TRUE(lido.saida.contains(u"primeira"_s)) << lido.saida.toStdString();
    EXPECT_EQ(deC2->canaisAbertos.load(), antesC2 + 1);
    const auto canal = aguardar(f.sftpDaConversa(u"c2"_s, projeto));
    ASSERT_TRUE(canal);
    EXPECT_EQ(canal->cliente, deC2);

    // Later reads, a listing and a search: the same channel, none opened.
    lido = emC2(u"ler_arquivo"_s, Json{{"caminho", "notas.txt"}});
    EXPECT_TRUE(lido.saida.contains(u"primeira"_s)) << lido.saida.toStdString();
    const Acao lista = emC2(u"listar_pasta"_s, Json{{"caminho", "src"}});
    EXPECT_TRUE(lista.saida.contains(u"a.py"_s)) << lista.saida.toStdString();
    EXPECT_EQ(aguardar(arquivos_do_projeto::ler(Zona{}.comConversa(u"c2"_s), u"src/a.py"_s, projeto)),
              u"print(1)\n"_s);
    EXPECT_EQ(deC2->canaisAbertos.load(), antesC2 + 1) << "no new channel for a later read";
    EXPECT_EQ(aguardar(f.sftpDaConversa(u"c2"_s, projeto)), canal);
    EXPECT_EQ(deC1->canaisAbertos.load(), antesC1) << "nothing of c2 went over c1's connection";

    // Written by the tool, then changed on the server: each read sees the file as it is now.
    const Acao gravado =
        emC2(u"escrever_arquivo"_s, Json{{"caminho", "notas.txt"}, {"conteudo", "segunda\n"}});
    ASSERT_TRUE(gravado.ok) << gravado.saida.toStdString();
    lido = emC2(u"ler_arquivo"_s, Json{{"caminho", "notas.txt"}});
    EXPECT_TRUE(lido.saida.contains(u"segunda"_s)) << lido.saida.toStdString();
    escrever(u"notas.txt"_s, "terceira\n");
    lido = emC2(u"ler_arquivo"_s, Json{{"caminho", "notas.txt"}});
    EXPECT_TRUE(lido.saida.contains(u"terceira"_s)) << lido.saida.toStdString();

    // A project on another server: not read over this channel, and no connection goes there.
    Projeto outro = projeto;
    outro.porta = projeto.porta + 1;
    EXPECT_THROW(aguardar(arquivos_do_projeto::ler(Zona{}.comConversa(u"c2"_s), u"notas.txt"_s, outro)),
                 ErroDeEstado);

    // After a reconnection the reads take a channel on the new connection.
    aguardar(proprio->conectar(servidor));
    const std::shared_ptr<ClienteSsh> novo = proprio->clienteSsh();
    ASSERT_TRUE(novo);
    ASSERT_NE(novo, deC2);
    lido = emC2(u"ler_arquivo"_s, Json{{"caminho", "notas.txt"}});
    EXPECT_TRUE(lido.saida.contains(u"terceira"_s)) << lido.saida.toStdString();
    EXPECT_EQ(novo->canaisAbertos.load(), 1);
    EXPECT_EQ(aguardar(f.sftpDaConversa(u"c2"_s, projeto))->cliente, novo);
}

} // namespace
