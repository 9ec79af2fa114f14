// The writer of the open conversation on its own, with a host that answers nothing: what
// each change tells its listeners, and that a change of nothing tells no one.

#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include <QSignalSpy>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

class AnfitriaoMudo final : public AnfitriaoDaConversaAberta {
public:
    QString contaDasConversas() const override { return {}; }
    bool contaConectada() const override { return false; }
    QString idDaConta() const override { return {}; }
    std::optional<ProviderProfile> provedorDaSincronia() const override { return std::nullopt; }
    std::optional<ProviderProfile> provedorAtivo() const override { return std::nullopt; }
    QList<ProviderProfile> provedores() const override { return {}; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(); }
    bool conversaSemMotor(const Conversation&) const override { return false; }
    QCoro::Task<bool> realocarConversa(Conversation, QString, QString) override { co_return false; }
    std::optional<QString> motorDaCasaCorrigido(const QString&, bool) const override { return std::nullopt; }
    EspelhoDaConta& espelho() override { throw std::logic_error("the writer never reaches the mirror"); }
    QCoro::Task<> sincronizarEspaco() override { co_return; }
    QCoro::Task<> recarregarConversas() override { co_return; }
    void esquecerModoDaTelaVazia() override {}
    QCoro::Task<> adotarMcpsDaTelaLimpa(QString) override { co_return; }
    QCoro::Task<> acertarMotorDe(Conversation, bool) override { co_return; }
    bool modoCodigoDe(const Conversation&) const override { return false; }
    bool zu(const Conversation&) const override { return false; }
    bool conversaOcupada(const QString&) const override { return false; }
    bool streaming() const override { return false; }
    std::optional<Message> mensagemViva(const QString&) const override { return std::nullopt; }
    QCoro::Task<> responderDeNovo(Conversation, Message) override { co_return; }
    void restaurarFila(const QString&) override {}
    bool filaVazia(const QString&) const override { return true; }
    bool filaCompartilhadaVinculada(const QString&) const override { return false; }
    QCoro::Task<> prepararFilaCompartilhada(Conversation) override { co_return; }
    bool ehCompartilhada(const QString&) const override { return false; }
    std::optional<QString> envioRecusadoEm(const Conversation&, const QString&) const override {
        return std::nullopt;
    }
    QCoro::Task<> enviar(QString, QList<ContentPart>) override { co_return; }
    QCoro::Task<> enviarEm(QString, QString, QList<ContentPart>) override { co_return; }
    QCoro::Task<> arquivarLocalmente(Conversation) override { co_return; }
    QString conversaDoReligador() const override { return {}; }
    void pararReligador() override {}
    QCoro::Task<bool> conectarEReligar(QString, QString) override { co_return false; }
    QCoro::Task<bool> conectarProjetoRemoto(QString, QString, bool) override { co_return false; }
};

Conversation conversa(const QString& id, const QString& titulo = QStringLiteral("Nova conversa")) {
    return Conversation(id, titulo, QStringLiteral("p1"), QStringLiteral("modelo-a"), 1, 1, QString());
}

Message mensagem(const QString& id, const QString& conversaId, const QString& texto) {
    return Message(id, conversaId, QStringLiteral("user"), {ContentPart::text(texto)}, 1, 1);
}

} // namespace

// One writer, one sequence of changes: each step says what it tells (how many mudou(),
// which abriu()) and what is open afterwards.
TEST(ConversaAbertaEscritor, EachChangeTellsWhatChangedAndNothingTellsNoOne) {
    AnfitriaoMudo anfitriao;
    ConversaAberta aberta(anfitriao);
    QSignalSpy mudou(&aberta, &ConversaAberta::mudou);
    QSignalSpy abriu(&aberta, &ConversaAberta::abriu);
    const Message m1 = mensagem(u"m1"_qs, u"a"_qs, u"oi"_qs);
    const Message m2 = mensagem(u"m2"_qs, u"a"_qs, u"tudo bem?"_qs);

    const struct Passo {
        const char* nome;
        std::function<void()> fazer;
        int avisos;
        QStringList aberturas;
        std::optional<QString> abertaDepois;
        qsizetype mensagensDepois;
    } passos[] = {
        {"closing with nothing open", [&] { aberta.fechar(); }, 0, {}, std::nullopt, 0},
        {"a conversation opens with no messages",
         [&] { aberta.mudarAtual(conversa(u"a"_qs)); },
         1,
         {u"a"_qs},
         u"a"_qs,
         0},
        {"its messages arrive",
         [&] {
             aberta.mudarMensagens(QList<Message>{m1, m2});
         },
         1,
         {},
         u"a"_qs,
         2},
        {"the same row again", [&] { aberta.mudarAtual(conversa(u"a"_qs)); }, 0, {}, u"a"_qs, 2},
        {"its row changes and keeps its messages",
         [&] { aberta.mudarAtual(conversa(u"a"_qs, u"Viagem"_qs)); },
         1,
         {},
         u"a"_qs,
         2},
        {"an edit of a conversation that is not open",
         [&] { EXPECT_FALSE(aberta.editarAtual(u"b"_qs, [](Conversation& c) { c.title = u"x"_qs; })); },
         0,
         {},
         u"a"_qs,
         2},
        {"an edit that changes nothing",
         [&] { EXPECT_TRUE(aberta.editarAtual(u"a"_qs, [](Conversation& c) { c.title = u"Viagem"_qs; })); },
         0,
         {},
         u"a"_qs,
         2},
        {"an edit in place",
         [&] { aberta.editarAtual(u"a"_qs, [](Conversation& c) { c.pinned = true; }); },
         1,
         {},
         u"a"_qs,
         2},
        {"a message of another conversation",
         [&] { EXPECT_FALSE(aberta.substituirMensagem(mensagem(u"m1"_qs, u"b"_qs, u"outra"_qs))); },
         0,
         {},
         u"a"_qs,
         2},
        {"a message that is not among them",
         [&] { EXPECT_FALSE(aberta.substituirMensagem(mensagem(u"m9"_qs, u"a"_qs, u"nova"_qs))); },
         0,
         {},
         u"a"_qs,
         2},
        {"one of its messages changes",
         [&] { EXPECT_TRUE(aberta.substituirMensagem(mensagem(u"m1"_qs, u"a"_qs, u"olá"_qs))); },
         1,
         {},
         u"a"_qs,
         2},
        {"another conversation opens with none of these messages",
         [&] { aberta.mudarAtual(conversa(u"b"_qs)); },
         1,
         {u"b"_qs},
         u"b"_qs,
         0},
        {"another one opens with its own",
         [&] { aberta.mudarAtual(conversa(u"c"_qs), {mensagem(u"m3"_qs, u"c"_qs, u"e aí"_qs)}); },
         1,
         {u"c"_qs},
         u"c"_qs,
         1},
        {"its messages change in place",
         [&] {
             aberta.mudarMensagens(
                 [&](QList<Message>& l) { l.append(mensagem(u"m4"_qs, u"c"_qs, u"!"_qs)); });
         },
         1,
         {},
         u"c"_qs,
         2},
        {"closing", [&] { aberta.fechar(); }, 1, {QString()}, std::nullopt, 0},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        mudou.clear();
        abriu.clear();
        p.fazer();
        EXPECT_EQ(mudou.count(), p.avisos);
        QStringList aberturas;
        for (const QList<QVariant>& sinal : std::as_const(abriu))
            aberturas << sinal.at(0).toString();
        EXPECT_EQ(aberturas, p.aberturas);
        EXPECT_EQ(aberta.idAberto(), p.abertaDepois);
        EXPECT_EQ(aberta.atual().has_value(), p.abertaDepois.has_value());
        EXPECT_EQ(aberta.mensagens().size(), p.mensagensDepois);
        if (p.abertaDepois) {
            EXPECT_TRUE(aberta.ehAberta(*p.abertaDepois));
        }
    }
}

TEST(ConversaAbertaEscritor, WhatIsReadBackIsWhatWasWritten) {
    AnfitriaoMudo anfitriao;
    ConversaAberta aberta(anfitriao);
    aberta.mudarAtual(conversa(u"a"_qs, u"Viagem"_qs), {mensagem(u"m1"_qs, u"a"_qs, u"oi"_qs)});
    aberta.editarAtual(u"a"_qs, [](Conversation& c) { c.projeto = u"app"_qs; });
    aberta.substituirMensagem(mensagem(u"m1"_qs, u"a"_qs, u"olá"_qs));
    ASSERT_TRUE(aberta.atual());
    EXPECT_EQ(aberta.atual()->title, u"Viagem");
    EXPECT_EQ(aberta.atual()->projeto, u"app");
    ASSERT_TRUE(aberta.mensagemPorId(u"m1"_qs));
    EXPECT_EQ(aberta.mensagemPorId(u"m1"_qs)->text(), u"olá");
    EXPECT_FALSE(aberta.mensagemPorId(u"m2"_qs));
    EXPECT_FALSE(aberta.ehAberta(u"b"_qs));
}

TEST(ConversaAbertaEscritor, TheProjectRulesMarkTellsOnlyWhenItFlips) {
    AnfitriaoMudo anfitriao;
    ConversaAberta aberta(anfitriao);
    QSignalSpy mudou(&aberta, &ConversaAberta::mudou);
    const struct {
        bool ativas;
        int avisos;
    } casos[] = {{false, 0}, {true, 1}, {true, 0}, {false, 1}};
    for (const auto& c : casos) {
        mudou.clear();
        aberta.marcarRegrasDoProjeto(u"a"_qs, c.ativas);
        EXPECT_EQ(mudou.count(), c.avisos) << c.ativas;
        EXPECT_EQ(aberta.regrasDoProjetoAtivasEm(u"a"_qs), c.ativas);
    }
    EXPECT_FALSE(aberta.regrasDoProjetoAtivasEm(u"b"_qs));
}
