#include "core/app_state/raiz/partes_da_raiz.h"
#include "apoio/idioma_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "main/objetos_da_janela.h"
#include "ui/projeto/dialogo_de_busca_rapida.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/projeto/projeto_painel.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/tema.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every worker of the program's work pool held busy until this goes: work handed to the pool
// meanwhile waits its turn, so a search of a small project cannot end before the test looks.
class TrabalhadoresOcupados {
public:
    TrabalhadoresOcupados() {
        for (int i = 0; i < kTarefas; ++i)
            assincrono::soltar(nucleo::executar([s = _semaforos](nucleo::Andamento&) {
                                   s->comecadas.release();
                                   s->soltar.acquire();
                               }),
                               QStringLiteral("[teste] trabalhador ocupado: "));
        // The pool's own workers take the first ones; the rest queue ahead of anything else.
        _semaforos->comecadas.acquire();
        QThread::msleep(100);
    }
    ~TrabalhadoresOcupados() { _semaforos->soltar.release(kTarefas); }

private:
    static constexpr int kTarefas = 32;
    struct Semaforos {
        QSemaphore comecadas;
        QSemaphore soltar;
    };
    std::shared_ptr<Semaforos> _semaforos = std::make_shared<Semaforos>();
};

Projeto projetoEm(const QString& pasta, const QString& onde = u"local"_s) {
    Projeto p;
    p.nome = u"site"_s;
    p.caminho = pasta;
    p.onde = onde;
    p.host = u"h"_s;
    p.usuario = u"u"_s;
    return p;
}

QStringList rotulos(const DialogoDeBuscaRapida& d) {
    QStringList s;
    for (int i = 0; i < d.lista()->count(); ++i)
        s << d.lista()->itemWidget(d.lista()->item(i))->findChild<QLabel*>(u"rotulo"_s)->text();
    return s;
}

// Sets the field's text and waits until its hits are all shown (they are scored on a worker).
void digitar(DialogoDeBuscaRapida& d, const QString& texto) {
    d.campo()->setText(texto);
    ASSERT_TRUE(apoio::girarAte([&] { return !d.buscando(); }));
}

class BuscaRapidaDoPainel : public ::testing::Test {
protected:
    void SetUp() override {
        refazerParteDaRaiz<InteligenciaProjeto>();
        apoio::refazerObjetosDaJanela();
        apoio::abrirCom([this](const QUrl& u) {
            abertos << u.toLocalFile();
            return true;
        });
        apoio::escreverArquivo(pasta.path() + u"/lib/main.dart"_s, "class Principal {}\n");
        apoio::escreverArquivo(pasta.path() + u"/src/domain.ts"_s, "export function carregarDominio() {}\n");
        apoio::escreverArquivo(pasta.path() + u"/lib/cli.dart"_s, "function parseArgs(a) {}\n");
        apoio::escreverArquivo(pasta.path() + u"/README.md"_s, "# <b>negrito</b>\n");
        apoio::escreverArquivo(pasta.path() + u"/docs/<i>nome</i>.md"_s, "texto\n");
    }
    void TearDown() override {
        // The panels' editor lookups end before the next test (or the program) goes on.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        apoio::abrirPeloDesktop();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    DialogoDeBuscaRapida* abrir(ProjetoPainel& painel) {
        DialogoDeBuscaRapida* dialogo = nullptr;
        QObject::connect(&painel, &ProjetoPainel::buscaRapidaAberta,
                         [&dialogo](QDialog* d) { dialogo = qobject_cast<DialogoDeBuscaRapida*>(d); });
        apoio::aguardar(painel.abrirBuscaRapida());
        return dialogo;
    }
    QTemporaryDir pasta;
    QStringList abertos;
};

} // namespace

TEST_F(BuscaRapidaDoPainel, TypingRanksTheFilesAndChoosingOneOpensIt) {
    ProjetoPainel painel(projetoEm(pasta.path()));
    ASSERT_NE(painel.findChild<QToolButton*>(u"abrirRapidamente"_s), nullptr);
    DialogoDeBuscaRapida* d = abrir(painel);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), u"Abrir rapidamente"_s);
    EXPECT_EQ(d->size(), QSize(560, 420));
    EXPECT_EQ(d->campo()->placeholderText(), u"Buscar arquivo ou símbolo"_s);
    // An empty query lists the files in path order; names from outside stay literal text.
    EXPECT_EQ(rotulos(*d), (QStringList{u"README.md"_s, u"docs/<i>nome</i>.md"_s, u"lib/cli.dart"_s,
                                        u"lib/main.dart"_s, u"src/domain.ts"_s}));
    EXPECT_EQ(d->lista()->itemWidget(d->lista()->item(0))->findChild<QLabel*>(u"rotulo"_s)->textFormat(),
              Qt::PlainText);
    digitar(*d, u"main"_s);
    EXPECT_EQ(rotulos(*d), (QStringList{u"lib/main.dart"_s, u"src/domain.ts"_s}));
    EXPECT_EQ(d->lista()->itemWidget(d->lista()->item(0))->findChild<QLabel*>(u"linguagem"_s)->text(), u"Dart"_s);
    // A symbol hit is labelled with its line and opens its file.
    digitar(*d, u"PARSEARGS"_s);
    EXPECT_EQ(rotulos(*d), QStringList{u"function parseArgs · linha 1 — lib/cli.dart"_s});
    digitar(*d, u"qqqq"_s);
    // The clear action shows only while there is text and empties the field.
    auto* limpar = d->campo()->findChild<QAction*>(u"limpar"_s);
    ASSERT_NE(limpar, nullptr);
    EXPECT_TRUE(limpar->isVisible());
    EXPECT_EQ(limpar->toolTip(), u"Limpar"_s);
    limpar->trigger();
    EXPECT_TRUE(d->campo()->text().isEmpty());
    EXPECT_FALSE(limpar->isVisible());
    EXPECT_EQ(d->lista()->count(), 5);
    digitar(*d, u"qqqq"_s);
    EXPECT_TRUE(d->lista()->isHidden());
    EXPECT_FALSE(d->vazio()->isHidden());
    EXPECT_EQ(d->vazio()->text(), u"Nenhum arquivo encontrado."_s);
    // The arrow keys typed in the field move through the hits; Enter opens the one chosen.
    digitar(*d, u"main"_s);
    QTest::keyClick(d->campo(), Qt::Key_Down);
    EXPECT_EQ(d->lista()->currentRow(), 1);
    EXPECT_TRUE(d->campo()->hasFocus() || !d->isActiveWindow());
    QTest::keyClick(d->campo(), Qt::Key_Up);
    EXPECT_EQ(d->lista()->currentRow(), 0);
    EXPECT_EQ(d->campo()->text(), u"main"_s);
    digitar(*d, u"cli"_s);
    Q_EMIT d->campo()->returnPressed();
    // It opens in the panel's own editor, never in an outside program nor only in the viewer.
    const QString escolhido = QDir(pasta.path()).filePath(u"lib/cli.dart"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.editor()->aberto(); }))
        << painel.estado()->text().toStdString();
    EXPECT_EQ(painel.editor()->caminho(), QDir::cleanPath(escolhido));
    EXPECT_TRUE(painel.editor()->codigo()->toPlainText().contains(u"parseArgs"_s));
    EXPECT_FALSE(servicos_ui::visualizadoresDeArquivo().de(QString()).has_value());
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(BuscaRapidaDoPainel, ClosingWithoutAChoiceOpensNothing) {
    ProjetoPainel painel(projetoEm(pasta.path()));
    DialogoDeBuscaRapida* d = abrir(painel);
    ASSERT_NE(d, nullptr);
    d->reject();
    QApplication::processEvents();
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(BuscaRapidaDoPainel, OnlyLocalProjectsAndTheIndexMustExist) {
    ProjetoPainel ssh(projetoEm(u"/srv/app"_s, u"ssh"_s));
    EXPECT_EQ(ssh.findChild<QToolButton*>(u"abrirRapidamente"_s), nullptr);
    // A folder that went away: the notice instead of the dialog.
    const QString sumida = pasta.path() + u"/sumida"_s;
    QDir().mkpath(sumida);
    ProjetoPainel painel(projetoEm(sumida));
    QDir(sumida).removeRecursively();
    EXPECT_EQ(abrir(painel), nullptr);
    EXPECT_EQ(painel.estado()->text(), u"O índice deste projeto não está disponível."_s);
}

TEST_F(BuscaRapidaDoPainel, Screenshots) {
    apoio::escreverArquivo(pasta.path() + u"/parse.txt"_s, "x\n");
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        ProjetoPainel painel(projetoEm(pasta.path()));
        painel.resize(360, 420);
        painel.show();
        ASSERT_TRUE(apoio::girarAte([&] { return !painel.lista()->isHidden(); }));
        const QString sufixoDoPainel = escuro ? u"_escuro"_s : u"_claro"_s;
        apoio::salvarCaptura(&painel, u"painel_do_projeto"_s + sufixoDoPainel);
        DialogoDeBuscaRapida* d = abrir(painel);
        ASSERT_NE(d, nullptr);
        d->show();
        QApplication::processEvents();
        const QString sufixo = escuro ? u"_escuro"_s : u"_claro"_s;
        apoio::salvarCaptura(d, u"busca_rapida_vazia"_s + sufixo);
        EXPECT_TRUE(apoio::cortados(d).isEmpty()) << apoio::cortados(d).join(u", "_s).toStdString();
        digitar(*d, u"a"_s);
        QApplication::processEvents();
        apoio::salvarCaptura(d, u"busca_rapida_a"_s + sufixo);
        digitar(*d, u"parse"_s);
        QApplication::processEvents();
        apoio::salvarCaptura(d, u"busca_rapida_simbolo"_s + sufixo);
        digitar(*d, u"zzzz"_s);
        QApplication::processEvents();
        apoio::salvarCaptura(d, u"busca_rapida_nada"_s + sufixo);
        d->reject();
    }
}

TEST_F(BuscaRapidaDoPainel, OnlyTheNewestTextsHitsAreShownAndEnterWaitsForThem) {
    ProjetoPainel painel(projetoEm(pasta.path()));
    DialogoDeBuscaRapida* d = abrir(painel);
    ASSERT_NE(d, nullptr);
    // Two texts typed before either is scored: only the second one's hits are shown.
    {
        TrabalhadoresOcupados ocupados;
        d->campo()->setText(u"main"_s);
        d->campo()->setText(u"PARSEARGS"_s);
        EXPECT_TRUE(d->buscando());
    }
    ASSERT_TRUE(apoio::girarAte([&] { return !d->buscando(); }));
    EXPECT_EQ(rotulos(*d), QStringList{u"function parseArgs · linha 1 — lib/cli.dart"_s});
    // Enter pressed before the text's hits arrive chooses that text's first hit, not the
    // first row still shown for the text before.
    {
        TrabalhadoresOcupados ocupados;
        d->campo()->setText(u"domain"_s);
        ASSERT_TRUE(d->buscando());
        Q_EMIT d->campo()->returnPressed();
        EXPECT_TRUE(d->isVisible());
    }
    ASSERT_TRUE(apoio::girarAte([&] { return painel.editor()->aberto(); }));
    EXPECT_EQ(painel.editor()->caminho(), QDir::cleanPath(QDir(pasta.path()).filePath(u"src/domain.ts"_s)));
}

namespace {

// A large index as a project of 50,000 files of 10 symbols each gives it, not yet prepared for
// searching (the dialog prepares it on its worker).
MapaDoProjeto mapaGrande() {
    MapaDoProjeto mapa;
    mapa.raiz = u"/p"_s;
    mapa.arquivos.reserve(50'000);
    for (int i = 0; i < 50'000; ++i) {
        ArquivoIndexado a;
        a.caminho = u"src/modulo%1/sub%2/arquivo_%3.dart"_s.arg(i % 97).arg(i % 13).arg(i);
        a.linguagem = u"Dart"_s;
        for (int s = 0; s < 10; ++s)
            a.simbolos << u"class Servico%1Item%2 · linha %3"_s.arg(i).arg(s).arg(s * 10 + 1);
        mapa.arquivos.append(a);
    }
    std::sort(mapa.arquivos.begin(), mapa.arquivos.end(),
              [](const ArquivoIndexado& a, const ArquivoIndexado& b) { return a.caminho < b.caminho; });
    return mapa;
}

QStringList rotulosDe(const QList<ItemBuscaRapida>& itens) {
    QStringList s;
    for (const ItemBuscaRapida& i : itens)
        s << i.texto;
    return s;
}

// Each row's whole label: a label cut short holds it in its tooltip.
QStringList rotulosInteiros(const DialogoDeBuscaRapida& d) {
    QStringList s;
    for (int i = 0; i < d.lista()->count(); ++i) {
        const QLabel* r = d.lista()->itemWidget(d.lista()->item(i))->findChild<QLabel*>(u"rotulo"_s);
        s << (r->toolTip().isEmpty() ? r->text() : r->toolTip());
    }
    return s;
}

} // namespace

// Measures of the interface thread run alone (the suite's name ends in "SemTravar").
TEST(BuscaRapidaSemTravar, TypingOverALargeIndexNeverHoldsTheInterface) {
    const MapaDoProjeto mapa = mapaGrande();
    DialogoDeBuscaRapida d(mapa);
    d.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !d.buscando(); }));
    const QString palavra = u"servico4999item3"_s;
    {
        apoio::VigiaDaInterface vigia;
        // Typed a key at a time, each key's hits shown before the next.
        for (const QChar c : palavra) {
            QTest::keyClick(d.campo(), c.toLatin1());
            ASSERT_TRUE(apoio::girarAte([&] { return !d.buscando(); }));
        }
        RecordProperty("maior_retencao_ms", int(vigia.maiorRetencaoMs()));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    EXPECT_EQ(rotulosInteiros(d), rotulosDe(BuscaRapidaProjeto().buscar(mapa, palavra)));
    // The symbol's row is cut short; its tooltip holds the whole label.
    const QLabel* primeiro = d.lista()->itemWidget(d.lista()->item(0))->findChild<QLabel*>(u"rotulo"_s);
    EXPECT_TRUE(primeiro->text().endsWith(u'…'));
    EXPECT_EQ(primeiro->toolTip(),
              u"class Servico4999Item3 · linha 31 — src/modulo52/sub7/arquivo_4999.dart"_s);
    {
        // Typed faster than it is scored: the answers of the words on the way are dropped.
        apoio::VigiaDaInterface vigia;
        QTest::keyClicks(d.campo(), u" arquivo_12"_s);
        ASSERT_TRUE(apoio::girarAte([&] { return !d.buscando(); }));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    EXPECT_EQ(d.campo()->text(), palavra + u" arquivo_12"_s);
    EXPECT_EQ(rotulosInteiros(d), rotulosDe(BuscaRapidaProjeto().buscar(mapa, d.campo()->text())));
    EXPECT_EQ(d.lista()->count(), BuscaRapidaProjeto::kMaximoDeItens);
}

// Every row has room for its lines, whichever kind of hit comes first: a file with no language
// (one line) above a symbol (its label and its file's language) or below one.
TEST_F(BuscaRapidaDoPainel, EveryRowHasRoomForItsLinesWhateverComesFirstOrLast) {
    // Files of no language (a row of one line): first in path order, first for "parse", last
    // for "parsei"; more hits than the rows made in the first turn.
    apoio::escreverArquivo(pasta.path() + u"/AUTHORS"_s, "x\n");
    apoio::escreverArquivo(pasta.path() + u"/parse"_s, "x\n");
    apoio::escreverArquivo(pasta.path() + u"/docs/xparsei"_s, "x\n");
    for (int i = 0; i < 3 * DialogoDeBuscaRapida::kLinhasPorVez; ++i)
        apoio::escreverArquivo(pasta.path() + u"/lib/parseiro"_s + QString::number(i) + u".dart"_s,
                               "class Parseiro {}\n");
    ProjetoPainel painel(projetoEm(pasta.path()));
    DialogoDeBuscaRapida* d = abrir(painel);
    ASSERT_NE(d, nullptr);
    d->show();
    for (const QString& consulta : {u"parse"_s, u"parseargs"_s, u"parsei"_s, QString()}) {
        SCOPED_TRACE(consulta.toStdString());
        digitar(*d, consulta);
        QApplication::processEvents();
        ASSERT_GT(d->lista()->count(), 0);
        for (int i = 0; i < d->lista()->count(); ++i) {
            QWidget* linha = d->lista()->itemWidget(d->lista()->item(i));
            ASSERT_TRUE(linha);
            const QRect caixa = d->lista()->visualItemRect(d->lista()->item(i));
            auto* rotulo = linha->findChild<QLabel*>(u"rotulo"_s);
            auto* lingua = linha->findChild<QLabel*>(u"linguagem"_s);
            const int precisa = rotulo->fontMetrics().height() +
                                (lingua && !lingua->isHidden() ? lingua->fontMetrics().height() : 0);
            EXPECT_GE(linha->height(), precisa) << rotulo->text().toStdString();
            // Never less than the row asks for with the list's padding around it.
            EXPECT_GE(caixa.height(), linha->sizeHint().height() + 2 * tema::espaco::p)
                << rotulo->text().toStdString();
            EXPECT_TRUE(caixa.contains(linha->geometry())) << rotulo->text().toStdString();
            if (lingua && !lingua->isHidden()) {
                EXPECT_FALSE(rotulo->geometry().intersects(lingua->geometry()))
                    << rotulo->text().toStdString();
                EXPECT_GE(lingua->height(), lingua->fontMetrics().height()) << rotulo->text().toStdString();
            }
            EXPECT_GE(rotulo->height(), rotulo->fontMetrics().height()) << rotulo->text().toStdString();
        }
    }
}

// Choosing a symbol's hit opens its file with the cursor on the symbol: the line the index
// reports, or below it where empty lines come before the declaration; a file's hit opens at
// its top.
TEST_F(BuscaRapidaDoPainel, ASymbolsHitOpensItsFileAtTheSymbol) {
    apoio::escreverArquivo(pasta.path() + u"/lib/servico.dart"_s,
                           "import 'a.dart';\n\n\n\nclass Servico {\n}\n\nfunction ligarServico() {}\n");
    struct Caso {
        QString consulta;
        QString rotulo;
        int linha;
        int coluna;
    };
    const Caso casos[] = {
        {u"ligarservico"_s, u"function ligarServico · linha 7 — lib/servico.dart"_s, 8, 10},
        {u"class servico"_s, u"class Servico · linha 2 — lib/servico.dart"_s, 5, 7},
        {u"servico.dart"_s, u"lib/servico.dart"_s, 1, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.consulta.toStdString());
        ProjetoPainel painel(projetoEm(pasta.path()));
        DialogoDeBuscaRapida* d = abrir(painel);
        ASSERT_NE(d, nullptr);
        digitar(*d, c.consulta);
        ASSERT_FALSE(rotulos(*d).isEmpty());
        EXPECT_EQ(rotulos(*d).first(), c.rotulo);
        Q_EMIT d->campo()->returnPressed();
        ASSERT_TRUE(apoio::girarAte([&] { return painel.editor()->aberto(); }));
        apoio::girarAte([] { return false; }, 50);
        const QTextCursor cursor = painel.editor()->codigo()->textCursor();
        EXPECT_EQ(cursor.blockNumber() + 1, c.linha);
        EXPECT_EQ(cursor.positionInBlock() + 1, c.coluna);
    }
}

// A symbol's hit names its line in the person's language and still opens at the symbol.
TEST_F(BuscaRapidaDoPainel, ASymbolsHitReadsInThePersonsLanguage) {
    apoio::escreverArquivo(pasta.path() + u"/lib/servico.dart"_s, "class Servico {\n}\n");
    const std::pair<const char*, QString> casos[] = {
        {"en", u"class Servico · line 1 — lib/servico.dart"_s},
        {"es", u"class Servico · línea 1 — lib/servico.dart"_s},
        {"ja", u"class Servico · 行 1 — lib/servico.dart"_s},
    };
    for (const auto& [lingua, rotulo] : casos) {
        SCOPED_TRACE(lingua);
        Idioma::aplicar(QString::fromUtf8(lingua));
        ProjetoPainel painel(projetoEm(pasta.path()));
        DialogoDeBuscaRapida* d = abrir(painel);
        ASSERT_NE(d, nullptr);
        digitar(*d, u"class servico"_s);
        ASSERT_FALSE(rotulos(*d).isEmpty());
        EXPECT_EQ(rotulos(*d).first(), rotulo);
        Q_EMIT d->campo()->returnPressed();
        ASSERT_TRUE(apoio::girarAte([&] { return painel.editor()->aberto(); }));
        apoio::girarAte([] { return false; }, 50);
        EXPECT_EQ(painel.editor()->codigo()->textCursor().positionInBlock() + 1, 7);
    }
    apoio::refazerIdioma();
}
