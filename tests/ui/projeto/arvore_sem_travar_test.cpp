// The explorer over a big project never holds the window: a folder of 20,000 entries opened and
// read again, filter keystrokes over 20,000 rows, the filter cleared back to 25,000, one more
// folder opened with 5,000 rows shown, and 50 folders opened one after another, each measured
// with the tests' freeze watch. Measures of the interface thread run alone (the suite's name
// ends in "SemTravar").

#include "ui/projeto/projeto_painel.h"

#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A project of 25,000 files: "grande" with 20,000, "outra" with 5,000, 50 small folders of 4
// and two files at the root.
class ArvoreSemTravar : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pasta = new QTemporaryDir;
        raiz = QDir(pasta->path()).canonicalPath();
        const auto vazio = [](const QString& caminho) {
            QFile f(caminho);
            f.open(QIODevice::WriteOnly);
        };
        QDir(raiz).mkpath(u"grande"_s);
        for (int i = 0; i < 20'000; ++i)
            vazio(raiz + u"/grande/arquivo_%1.txt"_s.arg(i, 5, 10, QChar(u'0')));
        QDir(raiz).mkpath(u"outra"_s);
        for (int i = 0; i < 5'000; ++i)
            vazio(raiz + u"/outra/item_%1.md"_s.arg(i, 4, 10, QChar(u'0')));
        for (int i = 0; i < 50; ++i) {
            const QString p = raiz + u"/p%1"_s.arg(i, 2, 10, QChar(u'0'));
            QDir().mkpath(p);
            for (int j = 0; j < 4; ++j)
                vazio(p + u"/nota_%1.txt"_s.arg(j));
        }
        vazio(raiz + u"/LEIA.md"_s);
        vazio(raiz + u"/Makefile"_s);
    }
    static void TearDownTestSuite() {
        delete pasta;
        pasta = nullptr;
    }
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
        Projeto projeto;
        projeto.nome = u"grande"_s;
        projeto.caminho = raiz;
        projeto.onde = u"local"_s;
        painel = std::make_unique<ProjetoPainel>(projeto, u"c1"_s);
        painel->definirEditoresParaTeste({});
        painel->resize(900, 700);
        painel->show();
        ASSERT_TRUE(
            apoio::girarAte([&] { return !painel->carregando() && painel->quantidadeDeLinhas() == 54; }));
    }
    void TearDown() override {
        painel.reset();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
    }
    // Waits until the tree shows `n` rows, its work done.
    bool linhasSao(int n) {
        return apoio::girarAte([&] { return painel->quantidadeDeLinhas() == n && !painel->carregando(); },
                               120'000);
    }
    // The longest hold while `passo` runs and the tree comes to `n` rows, then `resto` ms of rest.
    template <typename F> qint64 retencao(F&& passo, int n, int resto = 0, QString* resumo = nullptr) {
        apoio::VigiaDaInterface vigia;
        passo();
        EXPECT_TRUE(linhasSao(n)) << painel->quantidadeDeLinhas() << " rows, not " << n;
        if (resto > 0) apoio::girarAte([] { return false; }, resto);
        if (resumo) *resumo = vigia.resumo();
        return vigia.maiorRetencaoMs();
    }
    void digitar(const QString& texto) { QTest::keyClicks(painel->filtro(), texto); }

    static QTemporaryDir* pasta;
    static QString raiz;
    std::unique_ptr<ProjetoPainel> painel;
    std::vector<QCoro::Task<>> emCurso;
};

QTemporaryDir* ArvoreSemTravar::pasta = nullptr;
QString ArvoreSemTravar::raiz;

constexpr qint64 kAceita = apoio::VigiaDaInterface::kRetencaoAceitaMs;

} // namespace

TEST_F(ArvoreSemTravar, AFolderOfTwentyThousandEntriesOpensAndIsReadAgain) {
    QString resumo;
    const qint64 abrir =
        retencao([&] { emCurso.push_back(painel->alternarPasta(raiz + u"/grande"_s)); }, 20'054, 0, &resumo);
    RecordProperty("abrir_ms", int(abrir));
    EXPECT_LE(abrir, kAceita) << resumo.toStdString();
    const qint64 recarga =
        retencao([&] { emCurso.push_back(painel->recarregarArvorePreservando()); }, 20'054, 0, &resumo);
    RecordProperty("recarga_ms", int(recarga));
    EXPECT_LE(recarga, kAceita) << resumo.toStdString();
}

TEST_F(ArvoreSemTravar, FilterKeystrokesOverTwentyThousandRowsAndClearingIt) {
    apoio::aguardar(painel->alternarPasta(raiz + u"/grande"_s));
    apoio::aguardar(painel->alternarPasta(raiz + u"/outra"_s));
    ASSERT_TRUE(linhasSao(25'054));
    digitar(u"arquiv"_s);
    ASSERT_TRUE(linhasSao(20'001));
    struct Passo {
        const char* tecla;
        int linhas;
        const char* nome;
    };
    for (const Passo& p : {Passo{"o", 20'001, "filtro_20001_ms"}, Passo{"_", 20'001, nullptr},
                           Passo{"1", 10'001, "filtro_10001_ms"}, Passo{"9", 1'001, "filtro_1001_ms"}}) {
        QString resumo;
        const qint64 r = retencao([&] { digitar(QString::fromLatin1(p.tecla)); }, p.linhas, 0, &resumo);
        if (p.nome) RecordProperty(p.nome, int(r));
        EXPECT_LE(r, kAceita) << p.tecla << ": " << resumo.toStdString();
    }
    QString resumo;
    const qint64 limpar = retencao([&] { painel->filtro()->clear(); }, 25'054, 0, &resumo);
    RecordProperty("limpar_ms", int(limpar));
    EXPECT_LE(limpar, kAceita) << resumo.toStdString();
}

TEST_F(ArvoreSemTravar, OneMoreFolderWithFiveThousandRowsShown) {
    apoio::aguardar(painel->alternarPasta(raiz + u"/outra"_s));
    ASSERT_TRUE(linhasSao(5'054));
    QString resumo;
    const qint64 r =
        retencao([&] { emCurso.push_back(painel->alternarPasta(raiz + u"/p00"_s)); }, 5'058, 0, &resumo);
    RecordProperty("abrir_ms", int(r));
    EXPECT_LE(r, kAceita) << resumo.toStdString();
}

// Fifty folders opened one after another with 5,000 rows shown, then a rest: no hold comes later
// either.
TEST_F(ArvoreSemTravar, FiftyFoldersOpenedOneAfterAnotherThenARest) {
    apoio::aguardar(painel->alternarPasta(raiz + u"/outra"_s));
    ASSERT_TRUE(linhasSao(5'054));
    QString resumo;
    const qint64 r = retencao(
        [&] {
            for (int i = 0; i < 50; ++i)
                apoio::aguardar(painel->alternarPasta(raiz + u"/p%1"_s.arg(i, 2, 10, QChar(u'0'))));
        },
        5'254, 300, &resumo);
    RecordProperty("cinquenta_ms", int(r));
    EXPECT_LE(r, kAceita) << resumo.toStdString();
}
