// A hostile server whose shell start prints without end (`yes`) for the commands this side
// runs on its own: the home-folder step, the liveness check and a remote snapshot each stop
// at their ceiling with its error, long before their time limits, and nothing keeps more
// than the ceiling of that output.

#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/comando_no_servidor.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

const QString kPassouDoTeto = u"a saída do comando no servidor passou de"_s;

class ServidorQueNaoPara : public ::testing::Test {
public:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        apoio::reiniciarPermissoes();
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
        // bash sources ~/.bashrc for a command sshd runs; for the commands named here it
        // prints "y" lines until the channel closes. The person's own terminal is left alone.
        ASSERT_TRUE(QDir().mkpath(sshd.casa()));
        QFile rc(sshd.casa() + u"/.bashrc"_s);
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        rc.write("case \"$BASH_EXECUTION_STRING\" in\n"
                 "  *conexoes.log*|*'; true'|*'echo ok; }'*|*inunda*) exec yes ;;\n"
                 "esac\n");
        rc.close();
        ASSERT_TRUE(sshd.iniciar());
        depuracao::desviarParaTeste([this](const QString& linha) { linhas << linha; });
    }
    void TearDown() override {
        depuracao::desviarParaTeste({});
        apoio::aguardar(servicos::terminais().fecharTodos());
        servicos::conexaoAutomatica().pararTudo();
        partes_da_raiz::refazerChavesConhecidas();
        apoio::reiniciarPermissoes();
    }
    Servidor servidor() const {
        return Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()};
    }
    // The debug line that begins with `inicio`, once written.
    QString linhaQueComeca(const QString& inicio) {
        QString achada;
        apoio::girarAte([&] {
            for (const QString& l : std::as_const(linhas))
                if (l.startsWith(inicio)) achada = l;
            return !achada.isEmpty();
        });
        return achada;
    }

    apoio::SshdLocal sshd;
    QStringList linhas;
};

} // namespace

TEST_F(ServidorQueNaoPara, EachStepOfThisSideStopsAtItsCeiling) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(u"inundado"_s);
    // The home folder is allowed for this server: the connection prepares it at once.
    ASSERT_TRUE(apoio::aguardar(
        servicos::store().writeSshCasaRemota(u"127.0.0.1"_s, sshd.porta(), sshd.usuario(), true)));
    apoio::aguardar(t->conectar(servidor()));
    ASSERT_TRUE(t->conectado());

    // The bare run: the output kept stops at the ceiling, and the run fails.
    const terminal::SaidaRemota bruta =
        apoio::aguardar(terminal::executarNoServidor(t->clienteSsh(), u"echo inunda"_s, 20'000, 8'192));
    EXPECT_TRUE(bruta.excedeu);
    EXPECT_TRUE(bruta.erro.startsWith(kPassouDoTeto)) << bruta.erro.toStdString();
    EXPECT_LE(bruta.saida.size(), 8'192);
    EXPECT_TRUE(bruta.saida.startsWith("y\ny\n"));
    EXPECT_FALSE(bruta.codigo);

    const struct {
        const char* nome;
        std::function<void()> passo;
        QString linha; // the debug line the failure leaves, or none for a thrown one
    } passos[] = {
        {"the home folder", [] {}, u"[lumora-remoto] nao preparei ~/.lumora: "_s},
        {"the liveness check",
         [&] {
             t->automatico = true;
             apoio::aguardar(t->verificarConexaoSsh());
         },
         u"[terminal] a verificação da conexão falhou: "_s},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        p.passo();
        const QString linha = linhaQueComeca(p.linha);
        EXPECT_TRUE(linha.contains(kPassouDoTeto)) << linha.toStdString();
    }
    EXPECT_FALSE(t->conectado()) << "a failed liveness check drops the connection";

    // A remote snapshot before a command, in a repository on the server.
    t->automatico = false;
    apoio::aguardar(t->conectar(servidor()));
    ASSERT_TRUE(t->conectado());
    const QString repo = sshd.casa() + u"/repo"_s;
    apoio::git(sshd.casa(), {u"init"_s, u"-q"_s, repo});
    apoio::escreverArquivo(repo + u"/a.txt"_s, "a\n");
    try {
        apoio::aguardar(SnapshotsProjeto::antesDeComandoRemoto(objetosDaRaiz(), t->clienteSsh(), repo));
        ADD_FAILURE() << "the snapshot went through a flood";
    } catch (const ErroDeEstado& e) {
        EXPECT_TRUE(e.mensagem().contains(kPassouDoTeto)) << e.mensagem().left(200).toStdString();
        EXPECT_LT(e.mensagem().size(), 400) << "the flood is no part of the message";
    }
}
