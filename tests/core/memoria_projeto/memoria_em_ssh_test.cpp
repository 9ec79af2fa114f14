// The project memory of a project on a real sshd: the first proposal applied over SFTP with
// its pointer files, the journal record, a symbolic link on the server refused (its status
// read without following it) and a missing journal folder that is no error.

#include "core/memoria_projeto/memoria_projeto.h"

#include "apoio/portas_do_processo.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/ferramentas/projeto_ssh_apoio.h"

#include <QDate>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class MemoriaEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    MemoriaProjeto memoria() {
        return MemoriaProjeto(apoio::projetosDoProcesso(), u"ana"_s, projeto, terminal->clienteSsh(),
                              [](const Zona&) { return true; });
    }
    template <typename F> void naEscrita(F f) {
        std::function<QCoro::Task<>(Zona)> corpo = [f](Zona z) -> QCoro::Task<> { co_await f(z); };
        std::function<void()> nada = [] {};
        aguardar(servicos::permissoes().rodarComEscritaAutorizada<void>(Zona{}, raiz, corpo,
                                                                        projeto.identidadeNoCatalogo(), nada));
    }
};

TEST_F(MemoriaEmSsh, ProposesAppliesAndJournalsOverSftpAndRefusesALinkOnTheServer) {
    MemoriaProjeto m = memoria();
    // No ".lumora" on the server: no journals, no error.
    const EstadoMemoriaProjeto vazio = aguardar(m.carregar(Zona{}));
    EXPECT_FALSE(vazio.texto);
    EXPECT_TRUE(vazio.diarios.isEmpty());

    escrever(u"AGENTS.md"_s, "# Regras do servidor\r\n");
    const PropostaMemoriaProjeto p = aguardar(m.proporAtualizacao(Zona{}, u"Deploy por systemd."_s));
    EXPECT_TRUE(p.diff.startsWith(u"--- a/AGENTS.md\n+++ b/AGENTS.md\n"_s));
    EXPECT_TRUE(p.diff.contains(u" # Regras do servidor\r\n"_s));
    naEscrita([&](Zona z) { return m.aplicar(z, p); });
    EXPECT_EQ(ler(u"AGENTS.md"_s), p.texto.toUtf8());
    EXPECT_EQ(ler(u"CLAUDE.md"_s), "@AGENTS.md\n");
    EXPECT_EQ(ler(u"GEMINI.md"_s), "@AGENTS.md\n");
    EXPECT_EQ(ler(MemoriaProjeto::caminhoDoBackupParaTeste(u"AGENTS.md"_s, u"# Regras do servidor\r\n"_s)),
              "# Regras do servidor\r\n");

    naEscrita([&](Zona z) { return m.registrarSessao(z, {u"deploy.sh"_s}, {u"feito"_s}, u"s1"_s, u"Subir"_s, {}, {}); });
    const QString diario = u".lumora/historico/"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".md"_s;
    EXPECT_TRUE(QString::fromUtf8(ler(diario)).contains(u"**Arquivos:** deploy.sh"_s));
    const EstadoMemoriaProjeto e = aguardar(m.carregar(Zona{}));
    ASSERT_EQ(e.diarios.size(), 1);
    EXPECT_TRUE(e.atualizadaEm.has_value());

    // A journal folder that is a link on the server.
    QDir(raiz + u"/.lumora/historico"_s).removeRecursively();
    QTemporaryDir fora;
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/.lumora/historico"_s));
    try {
        aguardar(m.carregar(Zona{}));
        ADD_FAILURE() << "a link was followed";
    } catch (const ErroDeEstado& erro) {
        EXPECT_EQ(erro.mensagem(), u"Memória não pode atravessar links simbólicos."_s);
    }
    EXPECT_TRUE(QDir(fora.path()).isEmpty());
}

} // namespace
