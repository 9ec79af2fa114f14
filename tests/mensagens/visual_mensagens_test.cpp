// The messaging screens' shared texts: the inbox's two time formats (on the manual clock, in
// local time), a contact's colour, the state and Meta labels and the message actions' own
// translation table.

#include "mensagens/conversa/acoes_conversa_textos.h"
#include "mensagens/visual_mensagens.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the timestamps the cases feed in. QDateTime without a zone reads the day and hour as
// local time, so the expected "00:30" holds in whichever time zone the test runs. The result is in
// seconds, while the manual clock below is set in milliseconds.
qint64 localEm(QDate dia, QTime hora) {
    return QDateTime(dia, hora).toSecsSinceEpoch();
}

// Holds what the cases share: a clock stopped at a known noon and the application's language. The
// cases expect Portuguese texts from the start without choosing it, so each one depends on the
// language being put back after the one before.
class TextosVisuaisDasMensagens : public ::testing::Test {
protected:
    void SetUp() override {
        // Noon of a mid-year day, local time: "today", "yesterday" and "this year" are plain.
        hoje = QDate(2026, 6, 15);
        relogio::RelogioManual::instalar(QDateTime(hoje, QTime(12, 0)).toMSecsSinceEpoch());
    }
    // Runs even when a case fails an assertion, so neither the stopped clock nor a language
    // switched halfway through reaches the next test.
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        Idioma::aplicar(u"pt"_s);
    }
    // The clock's current day; the cases count "yesterday" and earlier days from it, so it must
    // stay the same date the clock is set to.
    QDate hoje;
};

} // namespace

// The choice goes by calendar day, not by elapsed hours. With the clock at noon on 15/06,
// yesterday at 00:00 is 36 hours back and still reads "Ontem", while 13/06 at 23:59, one minute
// older, shows its date. An hour later today, 23:59, still shows as a time. The year appears only
// when it differs from the clock's, and zero or negative timestamps give an empty text.
TEST_F(TextosVisuaisDasMensagens, HoraDaListaDeCadaDia) {
    const std::pair<qint64, QString> casos[] = {
        {0, QString()},
        {-5, QString()},
        {localEm(hoje, QTime(0, 30)), u"00:30"_s},
        {localEm(hoje, QTime(23, 59)), u"23:59"_s},
        {localEm(hoje.addDays(-1), QTime(23, 59)), u"Ontem"_s},
        {localEm(hoje.addDays(-1), QTime(0, 0)), u"Ontem"_s},
        {localEm(hoje.addDays(-2), QTime(23, 59)), u"13/06"_s},
        {localEm(QDate(2026, 1, 2), QTime(8, 0)), u"02/01"_s},
        {localEm(QDate(2025, 1, 2), QTime(8, 0)), u"02/01/25"_s},
        {localEm(QDate(2009, 12, 31), QTime(8, 0)), u"31/12/09"_s},
    };
    for (const auto& [ts, esperado] : casos)
        EXPECT_EQ(visual_mensagens::horaDaLista(ts), esperado) << ts;
    // The same call must follow a language change made while running.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(visual_mensagens::horaDaLista(localEm(hoje.addDays(-1), QTime(10, 0))), u"Yesterday");
}

// Only the time is shown, whatever the day: a 2020 date gives no date part, and midnight is
// "00:00", not empty.
TEST_F(TextosVisuaisDasMensagens, HoraCurtaComDoisDigitos) {
    EXPECT_EQ(visual_mensagens::horaCurtaDe(localEm(hoje, QTime(9, 5))), u"09:05");
    EXPECT_EQ(visual_mensagens::horaCurtaDe(localEm(QDate(2020, 2, 29), QTime(0, 0))), u"00:00");
    EXPECT_EQ(visual_mensagens::horaCurtaDe(localEm(hoje, QTime(23, 7))), u"23:07");
}

// The colours are pinned because a changed rule or palette order would recolour existing contacts.
// From h = 0, an empty key picks entry 0; "a" gives 97, and 97 mod 8 = 1; "ac" gives 97 * 31 + 99
// = 3106, and 3106 mod 8 = 2.
TEST_F(TextosVisuaisDasMensagens, CorDoContatoIgualEmTodoAparelho) {
    // Values of the rule h = (h * 31 + unit) mod 2^32, kept to 31 bits, entry h mod 8: the
    // long keys pass 2^32 and take a non-BMP emoji as its two UTF-16 units.
    const std::pair<QString, QRgb> casos[] = {
        {QString(), 0xFF128C7E},
        {u"a"_s, 0xFF2563EB},
        {u"ac"_s, 0xFF7C3AED},
        {u"Maria da Silva"_s, 0xFF128C7E},
        {u"whatsapp:1|5511987654321"_s, 0xFF7C3AED},
        {u"😀ção"_s, 0xFF128C7E},
    };
    for (const auto& [chave, cor] : casos)
        EXPECT_EQ(visual_mensagens::corDoContato(chave), cor) << chave.toStdString();
}

// The two lookups treat unknown codes differently: a state falls back to "Aberta", a type to an
// empty text. Matching is exact, so "IA" is not "ia" and "story" alone matches neither story type.
TEST_F(TextosVisuaisDasMensagens, RotulosDoEstadoEDosTiposDaMeta) {
    const std::pair<QString, QString> estados[] = {
        {u"ia"_s, u"Com IA"_s},
        {u"pessoa"_s, u"Com pessoa"_s},
        {u"aguardando"_s, u"Aguardando atendimento"_s},
        {u"concluida"_s, u"Concluída"_s},
        {u"aberta"_s, u"Aberta"_s},
        {QString(), u"Aberta"_s},
        {u"IA"_s, u"Aberta"_s},
    };
    for (const auto& [estado, rotulo] : estados)
        EXPECT_EQ(visual_mensagens::rotuloDoEstadoDaConversa(estado), rotulo) << estado.toStdString();
    const std::pair<QString, QString> tipos[] = {
        {u"story_resposta"_s, u"Resposta ao seu story"_s},
        {u"story_mencao"_s, u"Mencionou você no story"_s},
        {u"compartilhado"_s, u"Compartilhou uma publicação"_s},
        {u"text"_s, QString()},
        {u"story"_s, QString()},
    };
    for (const auto& [tipo, rotulo] : tipos)
        EXPECT_EQ(conversa_mensagens::rotuloDoTipoMeta(tipo), rotulo) << tipo.toStdString();
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(visual_mensagens::rotuloDoEstadoDaConversa(u"aguardando"_s), u"Waiting for service");
    EXPECT_EQ(conversa_mensagens::rotuloDoTipoMeta(u"compartilhado"_s), u"Shared a post");
}

// The Portuguese text is itself the lookup key, so rewording it on one side only loses its
// translation.
TEST_F(TextosVisuaisDasMensagens, AcoesDaMensagemPelaPropriaTabela) {
    const std::pair<QString, QString> ingles[] = {
        {u"Mensagem indisponível para fixar."_s, u"Message unavailable for pinning."_s},
        {u"Reação indisponível."_s, u"Reaction unavailable."_s},
        {u"Encaminhamento indisponível."_s, u"Forwarding unavailable."_s},
        {u"A janela de resposta deste contato está fechada."_s,
         u"The reply window for this contact is closed."_s},
        {u"Tipo de mídia indisponível."_s, u"Media type unavailable."_s},
        {u"A conta mudou. Abra a conversa novamente."_s,
         u"The account changed. Open the conversation again."_s},
        {u"Fixar neste aparelho"_s, u"Pin on this device"_s},
        {u"Desafixar neste aparelho"_s, u"Unpin on this device"_s},
        {u"Fixada neste aparelho"_s, u"Pinned on this device"_s},
        {u"Encaminhar"_s, u"Forward"_s},
        {u"Encaminhar mensagem"_s, u"Forward message"_s},
        {u"Enviar uma cópia para"_s, u"Send a copy to"_s},
        {u"Nenhuma conversa disponível para este envio."_s,
         u"No conversations available for this message."_s},
        {u"Encaminhar esta cópia?"_s, u"Forward this copy?"_s},
        {u"Reagir"_s, u"React"_s},
        {u"Cópia enviada."_s, u"Copy sent."_s},
        {u"Reação enviada."_s, u"Reaction sent."_s},
    };
    // "pt" comes after the translated languages to show that switching back restores the source
    // text; "fr" shows that a language without translations here also gets the Portuguese.
    for (const QString& codigo : {u"en"_s, u"es"_s, u"ja"_s, u"pt"_s, u"fr"_s}) {
        Idioma::aplicar(codigo);
        for (const auto& [pt, en] : ingles) {
            const QString texto = acoes_conversa_textos::textoAcaoMensagem(pt);
            // English is compared word for word. Spanish and Japanese need only differ from both
            // other texts, which catches a missing row or a fall back to English without fixing
            // their wording.
            if (codigo == u"en")
                EXPECT_EQ(texto, en);
            else if (codigo == u"es" || codigo == u"ja")
                EXPECT_TRUE(texto != pt && texto != en) << codigo.toStdString() << " " << pt.toStdString();
            else
                EXPECT_EQ(texto, pt) << codigo.toStdString();
        }
        // A text the table lacks comes back as given, even where the general table has it.
        EXPECT_EQ(acoes_conversa_textos::textoAcaoMensagem(u"Não foi possível salvar"_s),
                  u"Não foi possível salvar");
    }
}
