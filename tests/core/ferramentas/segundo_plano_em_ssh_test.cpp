// A background command of an SSH project (a real sshd on loopback): the tool starts it on the
// project's server, in the project's folder there, and the task service follows it to its end.

#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"
#include "projeto_ssh_apoio.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

class SegundoPlanoEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    void SetUp() override {
        projeto_ssh_teste::ProjetoEmSsh::SetUp();
        partes_da_raiz::refazerTarefas();
    }
    void TearDown() override {
        partes_da_raiz::refazerTarefas();
        projeto_ssh_teste::ProjetoEmSsh::TearDown();
    }
};

} // namespace

TEST_F(SegundoPlanoEmSsh, TheTaskRunsOnTheServerInTheProjectsFolder) {
    const Acao a = rodar(u"rodar_em_segundo_plano"_s, Json{{"comando", "pwd > onde.txt; echo pronto"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    const QList<Tarefa> tarefas = servicos::tarefas().tudo();
    ASSERT_EQ(tarefas.size(), 1);
    const Tarefa t = tarefas.first();
    EXPECT_TRUE(t.remota);
    ASSERT_TRUE(t.destinoSsh);
    EXPECT_EQ(t.destinoSsh->host, projeto.host);
    EXPECT_EQ(t.destinoSsh->porta, projeto.porta);
    EXPECT_TRUE(a.saida.contains(t.id));
    // The fixture's clock stands still: each turn moves it on, so the monitor checks the server
    // again whether or not its first look came before the command's end.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            relogio::RelogioManual::atual()->avancar(500);
            return servicos::tarefas().porId(t.id)->estado != models::EstadoTarefa::rodando;
        },
        60'000));
    const Tarefa fim = *servicos::tarefas().porId(t.id);
    EXPECT_EQ(fim.estado, models::EstadoTarefa::terminou) << fim.saida.toStdString();
    EXPECT_EQ(fim.saida, u"pronto\n"_s);
    EXPECT_EQ(QString::fromUtf8(ler(u"onde.txt"_s)).trimmed(), raiz);
}
