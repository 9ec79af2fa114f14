// Undoing a turn where its changes happened: an SSH project's files are restored on its
// server over the connection (a real sshd on loopback), and without the connection the
// undo is refused with nothing restored anywhere.

#include "apoio/executor_de_teste.h"
#include "core/ferramentas/ferramentas_revisao.h"
#include "projeto_ssh_apoio.h"

#include "core/base/erros.h"

#include <QUuid>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class DesfazerEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    Acao escreverNoTurno(const QString& caminho, const QString& conteudo) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        o.turnoId = u"turno-1"_s;
        o.checkpoint = checkpoint;
        o.aoAtualizarCheckpoint = [this](CheckpointDoTurno c) -> QCoro::Task<> {
            checkpoint = std::move(c);
            co_return;
        };
        return apoio::aguardar(apoio::executorDeTeste().executar(
            Zona{}, u"escrever_arquivo"_s,
            Json{{"caminho", json::utf8(caminho)}, {"conteudo", json::utf8(conteudo)}}, u"c1"_s, o));
    }
    QString falhaAoDesfazer(std::shared_ptr<CheckpointDoTurno> c, std::optional<Projeto> onde) {
        try {
            apoio::aguardar(
                apoio::executorDeTeste().desfazerCheckpoint(Zona{}, c, u"c1"_s, onde, std::nullopt));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    std::optional<CheckpointDoTurno> checkpoint;
};

// The project lives in a folder only the server has: the server's sessions see a private
// folder in place of the account's home, so the project's path there is missing on this
// side, and what this side sees of it is that private folder (`raiz`).
class DesfazerSoNoServidor : public DesfazerEmSsh {
protected:
    void antesDeIniciarOServidor() override { sshd.usarCasaPrivada(); }
    void SetUp() override {
        DesfazerEmSsh::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const passwd* conta = getpwuid(getuid());
        const QString casaDoServidor =
            conta && conta->pw_dir ? QString::fromLocal8Bit(conta->pw_dir) : u"/root"_s;
        const QString nome = u"projeto-so-no-servidor-"_s + QUuid::createUuid().toString(QUuid::Id128);
        noServidor = casaDoServidor + u'/' + nome;
        ASSERT_FALSE(QFileInfo::exists(noServidor)) << "this side must lack the project's folder";
        raiz = sshd.casa() + u'/' + nome;
        ASSERT_TRUE(QDir().mkpath(raiz));
        projeto.caminho = noServidor;
    }
    QString noServidor;
};

} // namespace

TEST_F(DesfazerEmSsh, UndoRestoresOnTheServerOrRefusesWithoutTouchingAnything) {
    escrever(u"a.txt"_s, "antes\n");
    ASSERT_TRUE(escreverNoTurno(u"a.txt"_s, u"depois\n"_s).ok);
    ASSERT_TRUE(escreverNoTurno(u"novo.txt"_s, u"novo\n"_s).ok);
    ASSERT_TRUE(checkpoint);
    auto c = std::make_shared<CheckpointDoTurno>(*checkpoint);

    // Places undo cannot reach: refused with a sentence, nothing restored or marked.
    Projeto rede = projeto;
    rede.onde = u"rede"_s;
    apoio::aguardar(terminal->desconectar());
    const struct {
        const char* nome;
        Projeto onde;
        QString falha;
    } recusas[] = {
        {"an SSH project without its connection", projeto,
         u"Sem conexão com o servidor deste projeto. Conecte o terminal dele para desfazer o que o turno "
         u"mudou lá; "
         u"nada foi restaurado."_s},
        {"another device's folder not paired", rede, u"Sem ligação com o outro aparelho. Nada foi restaurado."_s},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.nome);
        EXPECT_EQ(falhaAoDesfazer(c, r.onde), r.falha);
        EXPECT_EQ(ler(u"a.txt"_s), "depois\n");
        EXPECT_EQ(ler(u"novo.txt"_s), "novo\n");
        for (const ArquivoDoCheckpoint& a : c->arquivos)
            EXPECT_FALSE(a.restaurado) << a.caminho.toStdString();
    }

    // A hunk of a server's file is undone on the server: without a connection it is refused.
    QString falha;
    try {
        apoio::aguardar(ferramentas::desfazerHunkDoCheckpoint(apoio::executorDeTeste(), Zona{}, c,
                                                              raiz + u"/a.txt"_s, 0, u"c1"_s, projeto));
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    }
    EXPECT_TRUE(falha.startsWith(u"Sem conexão com o servidor deste projeto."_s)) << falha.toStdString();
    EXPECT_EQ(ler(u"a.txt"_s), "depois\n");

    // Connected again: both files are put back on the server.
    apoio::aguardar(
        terminal->conectar(Servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal->conectado());
    // Connected, the review reads the server's file against its before-state.
    const ArquivoParaRevisao revisao = apoio::aguardar(ferramentas::revisarArquivoDoCheckpoint(
        apoio::executorDeTeste(), Zona{}, c, raiz + u"/a.txt"_s, u"c1"_s, projeto));
    EXPECT_FALSE(revisao.conflito);
    ASSERT_TRUE(revisao.diff);
    ASSERT_EQ(revisao.diff->hunks.size(), 1);
    EXPECT_EQ(revisao.textoAtual, u"depois\n"_s);
    const ResultadoDeRestauracao r = apoio::aguardar(
        apoio::executorDeTeste().desfazerCheckpoint(Zona{}, c, u"c1"_s, projeto, std::nullopt));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString();
    EXPECT_EQ(r.restaurados.size(), 2);
    EXPECT_EQ(ler(u"a.txt"_s), "antes\n");
    EXPECT_EQ(ler(u"novo.txt"_s), "<ausente>");
    EXPECT_FALSE(c->podeDesfazer());
}

// Undoing an SSH project's turn writes on the server only: the folder exists there alone,
// the turn's changes and their undo happen in it, and this side's path of the same name is
// never made.
TEST_F(DesfazerSoNoServidor, UndoWritesOnTheServerSideOnly) {
    escrever(u"src/main.c"_s, "antes\n");
    ASSERT_TRUE(escreverNoTurno(u"src/main.c"_s, u"depois\n"_s).ok);
    ASSERT_TRUE(escreverNoTurno(u"novo.txt"_s, u"novo\n"_s).ok);
    EXPECT_EQ(ler(u"src/main.c"_s), "depois\n");
    EXPECT_EQ(ler(u"novo.txt"_s), "novo\n");
    EXPECT_FALSE(QFileInfo::exists(noServidor)) << "the turn wrote on this side";
    ASSERT_TRUE(checkpoint && checkpoint->lugar);
    EXPECT_EQ(checkpoint->lugar->onde, u"ssh"_s);
    EXPECT_EQ(checkpoint->lugar->caminho, noServidor);
    EXPECT_EQ(checkpoint->lugar->porta, sshd.porta());

    auto c = std::make_shared<CheckpointDoTurno>(*checkpoint);
    const ResultadoDeRestauracao r = apoio::aguardar(
        apoio::executorDeTeste().desfazerCheckpoint(Zona{}, c, u"c1"_s, projeto, std::nullopt));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString();
    EXPECT_EQ(r.restaurados.size(), 2);
    EXPECT_EQ(ler(u"src/main.c"_s), "antes\n");
    EXPECT_EQ(ler(u"novo.txt"_s), "<ausente>");
    EXPECT_FALSE(QFileInfo::exists(noServidor)) << "the undo wrote on this side";
}
