#include "core/ferramentas/regras_do_plano.h"

#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kParcial = u"\n[REGRA PARCIAL: LIMITE DE CONTEXTO]"_s;

Projeto projetoEm(const QString& pasta, const QString& onde = u"local"_s) {
    Projeto p;
    p.nome = u"p"_s;
    p.caminho = pasta;
    p.onde = onde;
    return p;
}

struct Leitura {
    QString texto;
    QStringList lidos;
};

Leitura lerRegras(const std::optional<Projeto>& projeto, bool agents, const QString& conversa = u"c1"_s) {
    Leitura l;
    l.texto = apoio::aguardar(RegrasDoPlano::ler(
        servicos::mencoes(), projeto, conversa, [&l](QString nome) { l.lidos << nome; }, agents));
    return l;
}

} // namespace

TEST(RegrasDoPlano, OneLongFileIsCutAtEightThousand) {
    QTemporaryDir d;
    const QString texto = QString(u"regra "_s).repeated(2000).left(10'000);
    apoio::escreverArquivo(d.path() + u"/CLAUDE.md"_s, texto.toUtf8());
    const Leitura l = lerRegras(projetoEm(d.path()), true);
    EXPECT_EQ(l.texto, u"# CLAUDE.md deste projeto\n"_s + texto.left(8'000) + kParcial);
    EXPECT_EQ(l.lidos, QStringList{u"CLAUDE.md"_s});
}

TEST(RegrasDoPlano, AllSixFilesShareTheBudget) {
    QTemporaryDir d;
    for (const QString& nome : RegrasDoPlano::arquivos())
        apoio::escreverArquivo(d.path() + u'/' + nome, QByteArray(8'000, nome.at(nome.size() - 4).toLatin1()));
    const Leitura l = lerRegras(projetoEm(d.path()), true);
    EXPECT_EQ(l.lidos, RegrasDoPlano::arquivos());
    const QStringList blocos = l.texto.split(u"\n\n"_s);
    ASSERT_EQ(blocos.size(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(blocos[i], u"# "_s + RegrasDoPlano::arquivos()[i] + u" deste projeto\n"_s + QString(8'000, blocos[i].back())) << i;
        EXPECT_FALSE(blocos[i].contains(u"REGRA PARCIAL"_s));
    }
    EXPECT_EQ(blocos[5], u"# LUMORA.md deste projeto\n"_s + QString(7'761, u'A') + kParcial);

    // Without the flag, AGENTS.md is neither read nor named, and the sixth fits whole.
    const Leitura sem = lerRegras(projetoEm(d.path()), false);
    EXPECT_FALSE(sem.lidos.contains(u"AGENTS.md"_s));
    EXPECT_FALSE(sem.texto.contains(u"AGENTS.md"_s));
    EXPECT_EQ(sem.lidos.size(), 5);
    EXPECT_FALSE(sem.texto.contains(u"REGRA PARCIAL"_s));
}

TEST(RegrasDoPlano, SkippedTextsAndRedactedSecrets) {
    QTemporaryDir d;
    apoio::escreverArquivo(d.path() + u"/AGENTS.md"_s, "  \n\t\n");
    apoio::escreverArquivo(d.path() + u"/LUMORA.md"_s, "antes \xef\xbf\xbd depois");
    apoio::escreverArquivo(d.path() + u"/.cursorrules"_s, "ola\xff");
    apoio::escreverArquivo(d.path() + u"/.github/copilot-instructions.md"_s,
                           "Use a chave sk-abcdefghijklmnop1234 com cuidado.");
    const Leitura l = lerRegras(projetoEm(d.path()), true);
    EXPECT_EQ(l.lidos, QStringList{u".github/copilot-instructions.md"_s});
    EXPECT_EQ(l.texto, u"# .github/copilot-instructions.md deste projeto\nUse a chave [SEGREDO REDIGIDO PELO LUMORA] "
                       u"com cuidado."_s);
}

TEST(RegrasDoPlano, NothingToGive) {
    QTemporaryDir d;
    apoio::escreverArquivo(d.path() + u"/CLAUDE.md"_s, "regra");
    EXPECT_TRUE(lerRegras(std::nullopt, true).texto.isEmpty());
    EXPECT_TRUE(lerRegras(projetoEm(d.path()), true, u"  "_s).texto.isEmpty());
    EXPECT_TRUE(lerRegras(projetoEm(d.path() + u"/nao-existe"_s), true).texto.isEmpty());
    EXPECT_TRUE(lerRegras(projetoEm(u"relativa"_s), true).texto.isEmpty());
    // A remote project this desktop cannot reach gives the empty text, not an error.
    const Leitura ssh = lerRegras(projetoEm(u"/srv/app"_s, u"ssh"_s), true);
    EXPECT_TRUE(ssh.texto.isEmpty());
    EXPECT_TRUE(ssh.lidos.isEmpty());
}

TEST(RegrasDoPlano, ASlowRemoteProjectGivesWhatArrivedWithinFiveSeconds) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    QStringList pedidos;
    // Answers the first two files at once; the third never comes back.
    RegrasDoPlano::LeitorRemoto remoto = [&pedidos](Projeto p, QString conversa,
                                                    QString caminho) -> QCoro::Task<QString> {
        EXPECT_EQ(p.onde, u"rede"_s);
        EXPECT_EQ(conversa, u"pai"_s);
        pedidos << caminho;
        if (pedidos.size() == 2) throw std::runtime_error("reference_too_large");
        if (pedidos.size() > 3) co_await relogio::esperar(600'000);
        co_return u"regra de "_s + caminho;
    };
    QStringList lidos;
    auto tarefa = RegrasDoPlano::lerParaTeste(
        projetoEm(u"/pasta"_s, u"rede"_s), u"pai"_s, [&lidos](QString n) { lidos << n; }, true,
        RegrasDoPlano::kPrazoMs, remoto);
    ASSERT_TRUE(apoio::girarAte([&] { return pedidos.size() == 4; }));
    relogio.avancar(4'999);
    QCoreApplication::processEvents();
    EXPECT_EQ(pedidos.size(), 4);
    relogio.avancar(1);
    const QString texto = apoio::aguardar(std::move(tarefa));
    // The read left behind when the budget ran out ends too, before the clock goes.
    relogio.avancar(600'000);
    apoio::girarAte([] { return false; }, 50);
    relogio::RelogioManual::desinstalar();
    EXPECT_EQ(lidos, (QStringList{u"AGENTS.md"_s, u".cursorrules"_s}));
    EXPECT_EQ(texto, u"# AGENTS.md deste projeto\nregra de AGENTS.md\n\n# .cursorrules deste projeto\nregra de "
                     u".cursorrules"_s);
    // The budget ran out: the last file was never asked for.
    EXPECT_FALSE(pedidos.contains(u"LUMORA.md"_s));
}
