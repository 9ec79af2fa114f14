// The visitor's profile panel: what each kind of profile shows, the record link that opens
// only an https address without user information, and the panel that empties once the
// conversation is no longer held.

#include "ui/mensagens/perfil_visitante_painel.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/tarefa.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Collects the texts a person would read. isVisibleTo asks whether a label would show if the panel
// did; isVisible would be false throughout, as these tests don't show the panel.
QStringList linhas(const QWidget& painel) {
    QStringList r;
    for (const QLabel* l : painel.findChildren<QLabel*>())
        if (l->isVisibleTo(&painel) && !l->text().isEmpty()) r << l->text();
    return r;
}

// Replaces the way addresses are opened, so that tests record them in abertos instead of starting
// a browser. The panels get custody as a function that reads custodia at the time of the call,
// which lets a test withdraw it after the panel is built.
class PerfilDoVisitante : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirCom([this](const QUrl& u) {
            abertos << u.toString();
            return true;
        });
    }
    // The replacement holds a pointer to this fixture, so the desktop opener must be back before
    // the fixture is destroyed.
    void TearDown() override { apoio::abrirPeloDesktop(); }
    QStringList abertos;
    bool custodia = true;
};

} // namespace

// The profile carries a client id and a record address, yet for "guest_informado" neither may
// show: they would pass off typed data as a confirmed customer.
TEST_F(PerfilDoVisitante, AGuestShowsWhatItTypedAndNoRecord) {
    PerfilVisitanteSite p;
    p.kind = u"guest_informado"_s;
    p.nome = u"Clara <b>Souza</b>"_s;
    p.email = u"clara@exemplo.com"_s;
    p.id_cliente = u"987"_s;
    p.cadastro_url = u"https://loja.exemplo/c/987"_s;
    PainelPerfilVisitante painel(p, nullptr, [this] { return custodia; });
    const QStringList l = linhas(painel);
    EXPECT_TRUE(l.contains(u"Dados informados pelo visitante."_s)) << l.join(u" | "_s).toStdString();
    EXPECT_TRUE(l.contains(u"Nome: Clara <b>Souza</b>"_s));
    EXPECT_TRUE(l.contains(u"E-mail: clara@exemplo.com"_s));
    // Joining the lines catches 987 anywhere in them, including inside a longer text.
    EXPECT_FALSE(l.join(u"|"_s).contains(u"987"));
    EXPECT_FALSE(painel.findChild<QPushButton*>(u"abrir-cadastro"_s));
    // Plain text keeps the typed <b> as characters. With automatic format detection QLabel could
    // render the name as markup.
    for (const QLabel* r : painel.findChildren<QLabel*>(u"campo-do-perfil"_s))
        EXPECT_EQ(r->textFormat(), Qt::PlainText);
}

TEST_F(PerfilDoVisitante, TheRecordOpensOnlyASafeAddressWhileTheConversationIsHeld) {
    struct Caso {
        const char* endereco;
        bool abre;
    };
    // Just the first address opens. The second fails on its scheme, the third because it carries a
    // user and password before the host.
    for (const Caso& c : {Caso{"https://loja.exemplo/c/9", true}, Caso{"http://loja.exemplo/c/9", false},
                          Caso{"https://ana:x@loja.exemplo/c/9", false}}) {
        SCOPED_TRACE(c.endereco);
        abertos.clear();
        PerfilVisitanteSite p;
        p.kind = u"site_login"_s;
        p.nome = u"Clara"_s;
        p.id_cliente = u"9"_s;
        p.identificado_em = 1'700'000'000;
        p.cadastro_url = QString::fromLatin1(c.endereco);
        // The previous round ended with custody withdrawn, so it is granted again before the next
        // panel is built.
        custodia = true;
        PainelPerfilVisitante painel(p, nullptr, [this] { return custodia; });
        EXPECT_TRUE(linhas(painel).contains(u"ID do cliente no site: 9"_s));
        auto* b = painel.findChild<QPushButton*>(u"abrir-cadastro"_s);
        ASSERT_TRUE(b) << "the button shows even for an address it will not open";
        b->click();
        EXPECT_EQ(abertos.size(), c.abre ? 1 : 0);
        // Custody gone: pressing does nothing.
        custodia = false;
        abertos.clear();
        // Calls the method itself instead of clicking, so the custody check has to sit in the
        // opening step and not merely in the button's state.
        painel.abrirCadastro();
        EXPECT_TRUE(abertos.isEmpty());
    }
}

// An unknown kind falls back to the unconfirmed wording. With name, e-mail and id empty, the count
// of 4 proves that no bare caption such as "Nome:" is left behind.
TEST_F(PerfilDoVisitante, AnEmptyProfileShowsItsTitleTrustLineDateAndNoticeOnly) {
    PerfilVisitanteSite p;
    p.kind = u"outro"_s;
    p.identificado_em = 1'700'000'000;
    PainelPerfilVisitante painel(p, nullptr, [] { return true; });
    const QStringList l = linhas(painel);
    EXPECT_EQ(l.size(), 4) << l.join(u" | "_s).toStdString();
    EXPECT_TRUE(l.contains(u"Sem identificação confirmada pelo site."_s));
    EXPECT_TRUE(painel.findChild<QLabel*>(u"data-do-perfil"_s));
    // Without custody it shows nothing at all.
    PainelPerfilVisitante vazio(p, nullptr, [] { return false; });
    EXPECT_TRUE(linhas(vazio).isEmpty());
}
