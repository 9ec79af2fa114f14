// The import page over a home folder with one outside history: listing, marking what is
// already here, importing with the count, nothing new the second time; grabs and languages.

#include "ui/ajustes/importacao_page.h"

#include "apoio/captura.h"
#include "apoio/traducao.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Points HOME at a temporary folder with two short histories, so the page reads those and not the
// ones of whoever runs the tests. Pages are created inside the tests, after HOME has changed.
class PaginaDeImportacao : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        tema::aplicar(tema::Modo::claro, 1.0);
        // Kept so that TearDown can put the real home back; the variable belongs to the process,
        // not to this fixture.
        antigo = qgetenv("HOME");
        qputenv("HOME", casa.path().toUtf8());
        QDir().mkpath(casa.filePath(u".claude/projects/app"_s));
        // Writes one file per conversation, with one JSON object on each line. For "a" the file is
        // a.jsonl and its first line has the sessionId "s-a" and the CMake question as content;
        // the second line is the assistant's answer.
        for (const auto& [nome, pergunta] : {std::pair{"a", "Como configuro o CMake com Ninja?"},
                                             std::pair{"b", "Por que o teste de rede falha às vezes?"}}) {
            // The file closes when f goes out of scope at the end of each turn, so its content is
            // on disk before a page looks for it.
            QFile f(casa.filePath(u".claude/projects/app/%1.jsonl"_s.arg(QString::fromLatin1(nome))));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(R"({"type":"user","sessionId":"s-)") + nome + R"(","message":{"content":")" +
                    pergunta + "\"}}\n" +
                    R"({"type":"assistant","message":{"content":"Veja o passo a passo."}})" + "\n");
        }
    }
    void TearDown() override {
        qputenv("HOME", antigo);
        // A test may end in the dark theme, so light is set again here.
        tema::aplicar(tema::Modo::claro, 1.0);
        EstadoTeste::TearDown();
    }
    std::unique_ptr<ImportacaoPage> abrir() {
        auto p = std::make_unique<ImportacaoPage>();
        p->resize(720, 560);
        p->show();
        // The button for this source turns up some time after the page is shown, so the helper
        // waits for it before handing the page over.
        ate([&] { return p->findChild<QPushButton*>(u"importacao-ler-claude-code"_s) != nullptr; });
        return p;
    }
    QTemporaryDir casa;
    QByteArray antigo;
};

} // namespace

// Follows one history through four imports' worth of states: partly taken, marked as known,
// completed, and with nothing left to write. The order matters, since each count depends on what
// the earlier steps stored.
TEST_F(PaginaDeImportacao, ImportsThePickedConversationsOnceAndTellsTheCount) {
    auto pagina = abrir();
    aguardar(pagina->lerFonte(u"claude-code"_s));
    ASSERT_EQ(pagina->quantidadeNaLista(), 2);
    auto marcas = pagina->findChildren<QCheckBox*>(u"importacao-conversa"_s);
    ASSERT_EQ(marcas.size(), 2);
    for (QCheckBox* m : marcas)
        EXPECT_TRUE(m->isChecked());
    girar();
    apoio::salvarCaptura(pagina.get(), u"importacao_lista_claro"_s);

    // Only the first is taken.
    marcas[1]->setChecked(false);
    // Two rows are listed and the second was unticked, so one conversation is written.
    EXPECT_EQ(aguardar(pagina->importarSelecionadas()), 1);
    EXPECT_EQ(pagina->resultado(), u"1 conversas novas ou atualizadas"_s);
    // The conversations land in a folder named after the source they came from.
    EXPECT_TRUE(servicos::store().pastas().contains(u"Claude Code"_s));

    // Read again: the imported one is marked and left unchecked.
    aguardar(pagina->lerFonte(u"claude-code"_s));
    // The boxes are looked up again because a new reading may replace the rows, and the old
    // pointers must not be used after that.
    marcas = pagina->findChildren<QCheckBox*>(u"importacao-conversa"_s);
    ASSERT_EQ(marcas.size(), 2);
    // The two booleans add up as 0 + 1, which asks for exactly one ticked box without relying on
    // the order of the list.
    EXPECT_EQ(marcas[0]->isChecked() + marcas[1]->isChecked(), 1);
    // Importing the same unchanged history again writes nothing.
    for (QCheckBox* m : marcas)
        m->setChecked(true);
    // Both are ticked, yet the answer is 1: the conversation left out earlier is new, and the one
    // already here is unchanged and not counted.
    EXPECT_EQ(aguardar(pagina->importarSelecionadas()), 1);
    aguardar(pagina->lerFonte(u"claude-code"_s));
    for (QCheckBox* m : pagina->findChildren<QCheckBox*>(u"importacao-conversa"_s))
        m->setChecked(true);
    // Now both are stored, so two ticked rows give 0 and the result becomes a sentence in place of
    // a count.
    EXPECT_EQ(aguardar(pagina->importarSelecionadas()), 0);
    EXPECT_EQ(pagina->resultado(), u"Nada duplicado: este histórico já estava no Lumora."_s);
    apoio::salvarCaptura(pagina.get(), u"importacao_nada_novo_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // A second page is built after the theme change, so the grab shows one made entirely in dark.
    auto escura = abrir();
    aguardar(escura->lerFonte(u"claude-code"_s));
    girar();
    apoio::salvarCaptura(escura.get(), u"importacao_lista_escuro"_s);
}

TEST_F(PaginaDeImportacao, TheSwitchKeepsSourcesInSyncAndNothingFoundIsTold) {
    auto pagina = abrir();
    auto* sincronizar = pagina->findChild<QAbstractButton*>(u"importacao-sincronizar"_s);
    ASSERT_TRUE(sincronizar);
    EXPECT_FALSE(sincronizar->isChecked());
    sincronizar->click();
    // The click returns before the choice is stored, so the import waits until the store reports
    // it; the source is expected in the synchronised set only with the switch on.
    ate([] { return servicos::store().sincronizarImportacoes(); });
    aguardar(pagina->lerFonte(u"claude-code"_s));
    aguardar(pagina->importarSelecionadas());
    EXPECT_EQ(servicos::store().fontesDeImportacaoSincronizadas(), QSet<QString>{u"claude-code"_s});

    // Taking the history folder away leaves the temporary home with no source, and a new page then
    // searches from the start.
    QDir(casa.filePath(u".claude"_s)).removeRecursively();
    auto vazia = std::make_unique<ImportacaoPage>();
    aguardar(vazia->procurar());
    EXPECT_EQ(vazia->findChild<QLabel*>(u"importacao-situacao"_s)->text(),
              u"Nenhum histórico de outro assistente foi encontrado neste computador."_s);
}

TEST_F(PaginaDeImportacao, NoPortugueseInOtherLanguages) {
    // These are the source's name and the person's own questions, content that stays as it is in
    // any language and so is not reported as untranslated.
    const QStringList nomes{u"Claude Code"_s, u"Como configuro o CMake com Ninja?"_s,
                            u"Por que o teste de rede falha às vezes?"_s};
    for (const char* codigo : {"en", "es", "ja"}) {
        SCOPED_TRACE(codigo);
        const auto sobras = apoio::naoTraduzidos(
            [&]() -> std::unique_ptr<QWidget> {
                // The page is taken through search, reading and import before its texts are
                // collected, so the list and the result are covered along with the opening screen.
                auto p = std::make_unique<ImportacaoPage>();
                aguardar(p->procurar());
                aguardar(p->lerFonte(u"claude-code"_s));
                aguardar(p->importarSelecionadas());
                p->resize(720, 560);
                return p;
            },
            QString::fromUtf8(codigo), nomes);
        EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_s).toStdString();
    }
}
