#include "core/registros/leitura_da_conversa_aberta.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The open conversation as a host answers it: `aberta` on screen with `mensagens`.
class ConversaNaTela final : public LeituraDaConversaAberta {
public:
    std::optional<Conversation> aberta;
    QList<Message> mensagens;

    std::optional<Conversation> conversaAberta() const override { return aberta; }
    QList<Message> mensagensAbertas() const override { return mensagens; }
};

Conversation conversa(const QString& id) { return Conversation(id, u"t"_s, u"p"_s, u"m"_s, 1, 1, u"ana"_s); }

Message mensagem(const QString& id) { return Message(id, u"c1"_s, u"user"_s, {}, 1, 1); }

} // namespace

// A review or a worker asks for "this conversation if it is the open one": another open
// conversation, or none, must never stand in for it.
TEST(LeituraDaConversaAberta, AnswersOnlyForTheConversationOnScreen) {
    struct Caso {
        const char* nome;
        std::optional<QString> naTela;
        QString pedida;
        bool responde;
    };
    const Caso casos[] = {
        {"nothing open", std::nullopt, u"c1"_s, false},
        {"another one open", u"c2"_s, u"c1"_s, false},
        {"an id that only starts the same", u"c10"_s, u"c1"_s, false},
        {"the one asked for", u"c1"_s, u"c1"_s, true},
        {"an empty id with nothing open", std::nullopt, QString(), false},
    };
    for (const Caso& c : casos) {
        ConversaNaTela tela;
        if (c.naTela) tela.aberta = conversa(*c.naTela);
        tela.mensagens = {mensagem(u"m1"_s), mensagem(u"m2"_s)};

        EXPECT_EQ(tela.estaAberta(c.pedida), c.responde) << c.nome;
        const std::optional<Conversation> achada = tela.conversaSeAberta(c.pedida);
        ASSERT_EQ(achada.has_value(), c.responde) << c.nome;
        if (achada) EXPECT_EQ(achada->id, c.pedida) << c.nome;
        const std::optional<QList<Message>> mensagens = tela.mensagensSeAberta(c.pedida);
        ASSERT_EQ(mensagens.has_value(), c.responde) << c.nome;
        if (mensagens) {
            ASSERT_EQ(mensagens->size(), 2) << c.nome;
            EXPECT_EQ(mensagens->at(0).id, u"m1"_s) << c.nome;
            EXPECT_EQ(mensagens->at(1).id, u"m2"_s) << c.nome;
        }
    }
}

// The open conversation with no messages yet is still the open one: its messages are an empty
// list, not "not open".
TEST(LeituraDaConversaAberta, AnOpenConversationWithoutMessagesHasAnEmptyList) {
    ConversaNaTela tela;
    tela.aberta = conversa(u"c1"_s);
    const std::optional<QList<Message>> mensagens = tela.mensagensSeAberta(u"c1"_s);
    ASSERT_TRUE(mensagens.has_value());
    EXPECT_TRUE(mensagens->isEmpty());
}
