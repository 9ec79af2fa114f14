// Translation of interface texts and the choice of the interface language.

#include "apoio/cofre_na_memoria.h"
#include "apoio/idioma_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "core/texto/idioma_tabelas.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// An area's own table, registered at load time like the interface's areas do.
constexpr idioma_tabelas::Entrada tabelaDaArea[] = {
    {u"Texto só da área de teste", u"Test area text", u"Texto del área de prueba", u"テスト領域の文"},
    {u"Só em inglês na área", u"English only in the area", u"", u""},
    {u"Nova conversa", u"New chat from the area", u"", u""}, // the general table keeps its row
};
// Its constructor runs before main, so these rows take part in the lookups of all the cases below,
// including the one that walks through the tables.
const idioma_tabelas::Registro registroDaArea(tabelaDaArea);

// The chosen language, the place it is saved and the device's locales belong to the whole program.
// They are reset before and after each case, so that none depends on the order of the tests or
// leaves its language to another suite.
class IdiomaTeste : public ::testing::Test {
protected:
    void SetUp() override { apoio::refazerIdioma(); }
    void TearDown() override { apoio::refazerIdioma(); }
};
} // namespace

TEST_F(IdiomaTeste, PortugueseReturnsEveryTextUnchanged) {
    Idioma::aplicar(QStringLiteral("pt"));
    for (const QString& t : {QStringLiteral("Nova conversa"), QStringLiteral("Parte {atual} de {total}"),
                             QStringLiteral("qualquer coisa")}) {
        EXPECT_EQ(Idioma::texto(t), t);
        // Equal addresses mean that both strings share one buffer; constData reads it without
        // detaching.
        EXPECT_EQ(Idioma::texto(t).constData(), t.constData()); // the same text, not a copy
    }
}

// A text found in both the general table and another one takes the general row. The key is the
// whole text, so one extra space or a different capital gives the source text back.
TEST_F(IdiomaTeste, TablesAreConsultedInOrderAndKeysMatchExactly) {
    struct Caso {
        const char* lingua;
        QString fonte;
        QString esperado;
    };
    // Placeholders keep their Portuguese names in all the translations, because callers replace
    // them by name. The Japanese row puts {total} first, which filling them in by position would
    // get wrong.
    const Caso casos[] = {
        {"en", QStringLiteral("Nova conversa"), QStringLiteral("New chat")},
        {"es", QStringLiteral("Nova conversa"), QStringLiteral("Nuevo chat")},
        {"ja", QStringLiteral("Nova conversa"), QStringLiteral("新しいチャット")},
        {"en", QStringLiteral("Parte {atual} de {total}"), QStringLiteral("Part {atual} of {total}")},
        {"es", QStringLiteral("Parte {atual} de {total}"), QStringLiteral("Parte {atual} de {total}")},
        {"ja", QStringLiteral("Parte {atual} de {total}"), QStringLiteral("{total} ページ中 {atual} ページ")},
        {"ja", QStringLiteral("Faltam"), QStringLiteral("不足:")},
        {"ja", QStringLiteral("programas."), QStringLiteral("個のプログラム。")},
        {"en", QStringLiteral("Como o aparelho"), QStringLiteral("Follow the device")},
        {"en", QStringLiteral("Aprender"), QStringLiteral("Learn")},                    // learning guide only
        {"en", QStringLiteral("Memória do projeto"), QStringLiteral("Project memory")}, // project memory only
        {"en", QStringLiteral("Recarregar"), QStringLiteral("Reload")},                 // general wins
        {"en", QStringLiteral("Programar"), QStringLiteral("Write code")},              // general wins
        {"en", QStringLiteral("Nova conversa "), QStringLiteral("Nova conversa ")},     // trailing space
        {"en", QStringLiteral("nova conversa"), QStringLiteral("nova conversa")},       // letter case
        {"en", QStringLiteral("Texto sem tradução"), QStringLiteral("Texto sem tradução")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + c.fonte.toStdString());
        // The language stays in force until the next call, so each row sets its own.
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(Idioma::texto(c.fonte), c.esperado);
        EXPECT_EQ(idioma::t(c.fonte), c.esperado);
    }
    // Placeholders are substituted after translating.
    Idioma::aplicar(QStringLiteral("ja"));
    // Replacing first would change the key, and "Parte 2 de 5" is in no table.
    EXPECT_EQ(idioma::t(QStringLiteral("Parte {atual} de {total}"))
                  .replace(QStringLiteral("{atual}"), QStringLiteral("2"))
                  .replace(QStringLiteral("{total}"), QStringLiteral("5")),
              QStringLiteral("5 ページ中 2 ページ"));
}

// An explicit code must match exactly, so "EN" ends up as Portuguese; a device locale is read more
// loosely, and "EN-gb" gives English in the next test.
TEST_F(IdiomaTeste, AnExplicitChoiceOnlyTakesCodesTheGeneralTableHas) {
    struct Caso {
        const char* escolha;
        const char* codigo;
    };
    for (const Caso c :
         {Caso{"en", "en"}, Caso{"ja", "ja"}, Caso{"fr", "pt"}, Caso{"EN", "pt"}, Caso{"pt", "pt"}}) {
        SCOPED_TRACE(c.escolha);
        Idioma::aplicar(QString::fromLatin1(c.escolha));
        EXPECT_EQ(Idioma::codigo(), QString::fromLatin1(c.codigo));
    }
    Idioma::aplicar(QStringLiteral("en"));
    EXPECT_EQ(Idioma::locale().language(), QLocale::English);
    Idioma::aplicar(QStringLiteral("pt"));
    // Portuguese carries the region Brazil, which fixes the formats that depend on the locale.
    EXPECT_EQ(Idioma::locale(), QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QList<QLocale> suportados = Idioma::locaisSuportados();
    ASSERT_EQ(suportados.size(), 4);
    EXPECT_EQ(suportados[0], QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(suportados[3].language(), QLocale::Japanese);
}

TEST_F(IdiomaTeste, TheDeviceLanguageIsTheFirstLocaleWithATable) {
    struct Caso {
        QStringList locais; // preferred first, the current locale last
        const char* codigo;
    };
    // Locales without a table are passed over, so fr-FR gives way to es-ES before en_US is
    // reached. Portuguese has no translations to look up but still counts as a match: pt-PT ends
    // the search and en-US is not used. The underscore, the encoding suffix and the letter case of
    // a locale name do not matter, and an empty list gives Portuguese.
    const Caso casos[] = {
        {{QStringLiteral("fr-FR"), QStringLiteral("es-ES"), QStringLiteral("en_US")}, "es"},
        {{QStringLiteral("fr-FR")}, "pt"},
        {{QStringLiteral("pt-PT"), QStringLiteral("en-US")}, "pt"},
        {{QStringLiteral("und"), QStringLiteral("C"), QStringLiteral("ja_JP.UTF-8")}, "ja"},
        {{QStringLiteral("EN-gb")}, "en"},
        {{}, "pt"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.locais.join(u' ').toStdString());
        // Has to come before aplicar, which reads these locales when it is given no explicit
        // choice.
        Idioma::definirLocaisDoAparelhoParaTeste(c.locais);
        Idioma::aplicar(QString());
        EXPECT_EQ(Idioma::codigo(), QString::fromLatin1(c.codigo));
    }
}

TEST_F(IdiomaTeste, TheSavedChoiceComesFromTheStoreAndReviewFollowsTheDevice) {
    // A choice saved by an earlier run would win over the device's locales set below.
    QFile::remove(Store::caminhoDasPreferencias());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    Store& store = servicos::store();
    // The preferences must be loaded before Idioma reads the saved choice from the store.
    apoio::aguardar(store.init());

    Idioma::definirLocaisDoAparelhoParaTeste(QStringList{QStringLiteral("es-ES")});
    // Hands Idioma the means to read and save the choice. Nothing is saved yet, so the device
    // decides.
    Idioma::iniciar(store.preferenciaDeIdioma());
    EXPECT_EQ(Idioma::codigo(), QStringLiteral("es"));
    Idioma::definirLocaisDoAparelhoParaTeste(QStringList{QStringLiteral("ja-JP")});
    // New device locales take effect at this call. It returns true when the language changed, and
    // the repeated call returns false because Japanese is already in use.
    EXPECT_TRUE(Idioma::revisar());
    EXPECT_EQ(Idioma::codigo(), QStringLiteral("ja"));
    EXPECT_FALSE(Idioma::revisar());

    // Japanese is already showing, but now it becomes an explicit choice and is saved, which is
    // what makes the next review ignore the device.
    apoio::aguardar(Idioma::trocar(QStringLiteral("ja")));
    EXPECT_EQ(store.idioma(), QStringLiteral("ja"));
    Idioma::definirLocaisDoAparelhoParaTeste(QStringList{QStringLiteral("en-US")});
    EXPECT_FALSE(Idioma::revisar()); // an explicit choice ignores the device
    EXPECT_EQ(Idioma::codigo(), QStringLiteral("ja"));

    // Waits for the save to finish before the store is replaced; otherwise the new store could
    // load the old choice.
    apoio::aguardar(Idioma::trocar(QStringLiteral("en")));
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    // Asks for the store again, since the reference taken at the start dates from before the
    // restart.
    apoio::aguardar(servicos::store().init());
    Idioma::iniciar(servicos::store().preferenciaDeIdioma());
    EXPECT_EQ(Idioma::codigo(), QStringLiteral("en"));
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>()); // Idioma forgets the old store
    EXPECT_FALSE(Idioma::revisar());
}

// A fresh choice, as the next case gets it, keeps nothing of the one before: not its language,
// not where it saved, not the device's locales a case gave; Qt's own texts are Portuguese again.
TEST_F(IdiomaTeste, AFreshChoiceKeepsNothingOfTheOneBefore) {
    int gravadas = 0;
    Idioma::Preferencia preferencia;
    preferencia.dono = &gravadas;
    preferencia.ler = [] { return QString(); }; // the device's language
    // Stores nothing and just counts the calls, so that the end of the case can tell whether the
    // old preference is still in use.
    preferencia.gravar = [&gravadas](QString) -> QCoro::Task<> {
        ++gravadas;
        co_return;
    };
    Idioma::definirLocaisDoAparelhoParaTeste(QStringList{QStringLiteral("ja-JP")});
    Idioma::iniciar(std::move(preferencia));
    // Makes sure that the earlier choice really took hold; without it the checks after the reset
    // would prove nothing.
    ASSERT_EQ(Idioma::codigo(), QStringLiteral("ja"));

    apoio::refazerIdioma();
    EXPECT_EQ(Idioma::codigo(), QStringLiteral("pt"));
    EXPECT_EQ(Idioma::texto(QStringLiteral("Nova conversa")), QStringLiteral("Nova conversa"));
    // QPlatformTheme is the context in which Qt keeps the labels of its standard buttons, so this
    // looks at Qt's own translation and not at the tables of the interface.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    // The device's language is the system's again, not the case's Japanese.
    if (!QLocale::system().uiLanguages().join(u' ').startsWith(u"ja")) {
        // On a system set to Japanese "ja" would be the right answer, so the check is left out
        // there.
        Idioma::aplicar(QString());
        EXPECT_NE(Idioma::codigo(), QStringLiteral("ja"));
    }
    apoio::aguardar(Idioma::trocar(QStringLiteral("es")));
    // The change to Spanish still works, but no save reaches the function given before the reset.
    EXPECT_EQ(gravadas, 0);
    EXPECT_EQ(Idioma::codigo(), QStringLiteral("es"));
}

// A title the person wrote is trimmed but not translated. A blank one and the stored default "Nova
// conversa" both show the default in the current language, so a conversation saved under the
// Portuguese default follows a later change of language.
TEST_F(IdiomaTeste, ConversationTitlesAreTrimmedAndTheDefaultIsTranslated) {
    Idioma::aplicar(QStringLiteral("en"));
    EXPECT_EQ(idioma::tituloDaConversa(QStringLiteral("  Plano de viagem  ")),
              QStringLiteral("Plano de viagem"));
    EXPECT_EQ(idioma::tituloDaConversa(QStringLiteral("   ")), QStringLiteral("New chat"));
    EXPECT_EQ(idioma::tituloDaConversa(QStringLiteral("Nova conversa")), QStringLiteral("New chat"));
    // The names come back in Portuguese even while English is in use, so whoever shows them has to
    // pass them through idioma::t.
    EXPECT_EQ(Idioma::nomes().front().second, QStringLiteral("Como o aparelho"));
    EXPECT_EQ(idioma::t(Idioma::nomes().front().second), QStringLiteral("Follow the device"));
}

// A new chat and the settings have one name each in every translation: the action ("Novo
// chat"), the default title ("Nova conversa") and the sentences that point to them read the
// same word, as do the menu's "Configurações" and the settings page's "Ajustes". Portuguese
// keeps the two pairs its screens are written with.
TEST_F(IdiomaTeste, ANewChatAndTheSettingsHaveOneNameInEachLanguage) {
    const struct {
        const char* lingua;
        QString novoChat;
        QString ajustes;
        // Other names for a new chat or the settings, found in no row (a settings name is
        // capitalised; the lower-case word is any configuration).
        QStringList outrosNomes;
    } casos[] = {
        {"en",
         u"New chat"_s,
         u"Settings"_s,
         {u"new conversation"_s, u"New conversation"_s, u"Configuration"_s}},
        {"es",
         u"Nuevo chat"_s,
         u"Ajustes"_s,
         {u"nueva conversación"_s, u"Nueva conversación"_s, u"conversación nueva"_s, u"Configuración"_s}},
        {"ja", u"新しいチャット"_s, u"設定"_s, {u"新しい会話"_s}},
    };
    // Gathers the areas' tables and then the general one, so the search below covers the
    // registered rows, the ones of this test included.
    std::vector<std::span<const idioma_tabelas::Entrada>> tabelas = idioma_tabelas::tabelasDasAreas();
    tabelas.insert(tabelas.begin(), idioma_tabelas::geral());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lingua);
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(idioma::t(u"Novo chat"_s), c.novoChat);
        EXPECT_EQ(idioma::t(u"Nova conversa"_s), c.novoChat);
        // A conversation without a title must read the same as the translated action.
        EXPECT_EQ(idioma::tituloDaConversa(QString()), c.novoChat);
        EXPECT_EQ(idioma::t(u"Configurações"_s), c.ajustes);
        EXPECT_EQ(idioma::t(u"Ajustes"_s), c.ajustes);
        for (const auto& tabela : tabelas)
            for (const idioma_tabelas::Entrada& e : tabela) {
                // Comparing through string_view compares the letters; two char pointers would
                // compare addresses.
                const std::u16string_view traducao = c.lingua == std::string_view("en")   ? e.en
                                                     : c.lingua == std::string_view("es") ? e.es
                                                                                          : e.ja;
                // The length is passed along because a string_view does not promise a terminating
                // null.
                const QString texto = QString::fromUtf16(traducao.data(), qsizetype(traducao.size()));
                // The search respects letter case, which is why both "new conversation" and "New
                // conversation" are listed, while a lower-case "configuration" may appear.
                for (const QString& outro : c.outrosNomes)
                    EXPECT_FALSE(texto.contains(outro))
                        << QString::fromUtf16(e.pt.data(), qsizetype(e.pt.size())).toStdString() << " -> "
                        << texto.toStdString();
            }
    }
}

TEST_F(IdiomaTeste, AnAreasRegisteredTableJoinsTheGeneralOneWithoutOverridingIt) {
    struct Caso {
        const char* lingua;
        QString fonte;
        QString esperado;
    };
    // The row with English only gives its Portuguese source in Spanish, the same result as a text
    // that is in no table.
    const Caso casos[] = {
        {"en", QStringLiteral("Texto só da área de teste"), QStringLiteral("Test area text")},
        {"es", QStringLiteral("Texto só da área de teste"), QStringLiteral("Texto del área de prueba")},
        {"ja", QStringLiteral("Texto só da área de teste"), QStringLiteral("テスト領域の文")},
        {"en", QStringLiteral("Só em inglês na área"), QStringLiteral("English only in the area")},
        {"es", QStringLiteral("Só em inglês na área"), QStringLiteral("Só em inglês na área")},
        {"en", QStringLiteral("Nova conversa"), QStringLiteral("New chat")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + c.fonte.toStdString());
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(idioma::t(c.fonte), c.esperado);
    }
}

// Qt's own texts (a standard button, a file dialog) come in the chosen language as well.
TEST_F(IdiomaTeste, QtsOwnTextsFollowTheChosenLanguage) {
    // From one row to the next the expected word changes, so a Qt translation left over from the
    // previous language would show. English expects Qt's own source word, and the second "pt"
    // checks the way back.
    const struct {
        const char* codigo;
        const char* cancelar;
    } casos[] = {{"pt", "Cancelar"}, {"ja", "キャンセル"}, {"es", "Cancelar"}, {"en", "Cancel"}, {"pt", "Cancelar"}};
    for (const auto& c : casos) {
        Idioma::aplicar(QString::fromUtf8(c.codigo));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancelar))
            << c.codigo;
    }
}
