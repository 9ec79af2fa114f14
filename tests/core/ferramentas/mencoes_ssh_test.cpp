// Reading a project's files on an SSH server for a mention or a plan-mode rule file: over
// SFTP on the conversation's own connection, confined to the project's real folder.

#include "core/ferramentas/projeto_ssh_apoio.h"

#include "apoio/executor_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/regras_do_plano.h"
#include "core/indice/mencoes_do_projeto.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;

class MencoesEmSsh : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    QString conversa() const { return apoio::executorDeTeste().conversaDeExecucao(u"c1"_s); }
    QString lerMencao(const Projeto& p, const QString& caminho) {
        return aguardar(MencoesDoProjeto::ler(servicos::mencoes(), p, conversa(), caminho));
    }
    QString codigo(const Projeto& p, const QString& caminho) {
        try {
            lerMencao(p, caminho);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
        }
        return u"<lido>"_s;
    }
};

} // namespace

TEST_F(MencoesEmSsh, FilesAreReadWithinTheProjectAndTheirLimits) {
    escrever(u"lib/a.dart"_s, "class A {}\n\xff");
    escrever(u"limite.txt"_s, QByteArray(409'600, 'a'));
    escrever(u"grande.txt"_s, QByteArray(409'601, 'a'));
    QDir().mkpath(pasta.path() + u"/../fora_"_s + QFileInfo(pasta.path()).fileName());
    const QString fora = QFileInfo(pasta.path()).absolutePath() + u"/fora_"_s + QFileInfo(pasta.path()).fileName();
    apoio::escreverArquivo(fora + u"/segredo.txt"_s, "segredo");
    ASSERT_TRUE(QFile::link(fora + u"/segredo.txt"_s, raiz + u"/ligado_fora.txt"_s));
    ASSERT_TRUE(QFile::link(raiz + u"/lib/a.dart"_s, raiz + u"/ligado_dentro.dart"_s));

    // Malformed UTF-8 is replaced, not refused.
    EXPECT_EQ(lerMencao(projeto, u"lib/a.dart"_s), u"class A {}\n\uFFFD"_s);
    EXPECT_EQ(lerMencao(projeto, u"limite.txt"_s).size(), 409'600);
    EXPECT_EQ(lerMencao(projeto, u"ligado_dentro.dart"_s).left(10), u"class A {}"_s);
    const std::vector<std::pair<const char16_t*, const char*>> recusas = {
        {u"grande.txt", "reference_too_large"},       {u"lib", "reference_too_large"},
        {u"ligado_fora.txt", "reference_outside_project"}, {u"../x.txt", "reference_blocked"},
        {u"/etc/passwd", "reference_blocked"},        {u".env", "reference_blocked"},
        {u"falta.txt", "reference_outside_project"}};
    for (const auto& [caminho, esperado] : recusas)
        EXPECT_EQ(codigo(projeto, QString::fromUtf16(caminho)), QString::fromLatin1(esperado))
            << QString::fromUtf16(caminho).toStdString();
    QDir(fora).removeRecursively();
}

TEST_F(MencoesEmSsh, OnlyTheConversationsOwnConnectionToThatServerServes) {
    escrever(u"a.txt"_s, "a");
    Projeto outraPorta = projeto;
    outraPorta.porta = projeto.porta + 1;
    EXPECT_EQ(codigo(outraPorta, u"a.txt"_s), u"project_disconnected"_s);
    Projeto outroUsuario = projeto;
    outroUsuario.usuario = projeto.usuario + u"x"_s;
    EXPECT_EQ(codigo(outroUsuario, u"a.txt"_s), u"project_disconnected"_s);
    try {
        aguardar(MencoesDoProjeto::ler(servicos::mencoes(), projeto, u"outra-conversa"_s, u"a.txt"_s));
        ADD_FAILURE() << "read without the conversation's terminal";
    } catch (const json::ErroDeFormato& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"project_disconnected"_s));
    }
    aguardar(terminal->desconectar());
    EXPECT_EQ(codigo(projeto, u"a.txt"_s), u"project_disconnected"_s);
}

TEST_F(MencoesEmSsh, PlanModeRuleFilesComeOverTheConnection) {
    escrever(u"CLAUDE.md"_s, "Rode os testes com token=abc123segredo antes.");
    escrever(u".lumora/LUMORA.md"_s, "   ");
    QStringList lidos;
    const QString texto = aguardar(RegrasDoPlano::ler(
        servicos::mencoes(), projeto, conversa(), [&lidos](QString n) { lidos << n; }, true));
    EXPECT_EQ(lidos, QStringList{u"CLAUDE.md"_s});
    EXPECT_TRUE(texto.startsWith(u"# CLAUDE.md deste projeto\nRode os testes com "_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"abc123segredo"_s));
}
