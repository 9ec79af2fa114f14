// The conversation screen's rules without widgets: reading sizes, the unread divider, the
// header menu, banners, live activity and subtitle, and the bubble's and the medium's
// decisions.

#include "mensagens/conversa/conversa_mensagens.h"

#include "core/base/relogio.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace cm = conversa_mensagens;

namespace {

MensagemMsg msg(const QString& id, bool doCliente) {
    MensagemMsg m;
    m.conta_id = u"whatsapp:1"_s;
    m.conversa_id = u"5511"_s;
    m.id = id;
    m.origem = doCliente ? u"webhook"_s : u"app"_s;
    m.minha = !doCliente;
    m.texto = u"oi"_s;
    return m;
}

QStringList rotulos(const QList<cm::EntradaDoMenu>& l) {
    QStringList r;
    for (const auto& e : l)
        r << e.rotulo;
    return r;
}

} // namespace

TEST(RegrasDaConversa, EachReadingAsksForItsSize) {
    struct Caso {
        bool primeira;
        int carregadas;
        int esperado;
    };
    for (const Caso& c : {Caso{true, 0, 80}, Caso{true, 300, 80}, Caso{false, 30, 80}, Caso{false, 79, 80},
                          Caso{false, 80, 85}, Caso{false, 120, 125}}) {
        SCOPED_TRACE(testing::Message() << c.primeira << " " << c.carregadas);
        EXPECT_EQ(cm::limiteDaLeitura(c.primeira, c.carregadas), c.esperado);
    }
}

TEST(RegrasDaConversa, TheUnreadDividerSitsOnACustomersMessage) {
    // Ten customer messages, each followed by a reply of the business side.
    QList<MensagemMsg> l;
    for (int i = 1; i <= 10; ++i) {
        l << msg(u"c"_s + QString::number(i), true);
        l << msg(u"e"_s + QString::number(i), false);
    }
    EXPECT_EQ(cm::primeiraNaoLida(l, 3), std::optional<QString>(u"c8"_s));
    EXPECT_EQ(cm::primeiraNaoLida(l, 15), std::optional<QString>(u"c1"_s));
    EXPECT_EQ(cm::primeiraNaoLida(l, 1), std::optional<QString>(u"c10"_s));
    EXPECT_FALSE(cm::primeiraNaoLida(l, 0));
    // Only the business side and the AI wrote: no divider at all.
    QList<MensagemMsg> soNossas{msg(u"e1"_s, false), msg(u"e2"_s, false)};
    soNossas[1].pela_ia = true;
    EXPECT_FALSE(cm::primeiraNaoLida(soNossas, 2));
}

TEST(RegrasDaConversa, TheMenuOffersWhatTheChatAndTheRoleAllow) {
    EstadoOperacionalConversa livre;
    EstadoOperacionalConversa precisa;
    precisa.precisa = Json{{"motivo", "manual"}};
    struct Caso {
        const char* nome;
        cm::ContextoDasAcoes contexto;
        bool ocupado;
        bool compartilhada;
        QStringList esperado;
    };
    const QList<Caso> casos = {
        {"a concluded legacy website chat",
         {false, true, true, u"concluida"_s, livre},
         false,
         false,
         {u"Reabrir"_s, u"Etiquetas"_s, u"Spam / Bloquear"_s, u"Resumir conversa"_s}},
        {"an open legacy website chat",
         {false, true, true, u"aberta"_s, livre},
         false,
         false,
         {u"Assumir"_s, u"Transferir"_s, u"Concluir"_s, u"Etiquetas"_s, u"Spam / Bloquear"_s,
          u"Resumir conversa"_s}},
        {"a person handles it",
         {false, true, false, u"pessoa"_s, livre},
         false,
         false,
         {u"Devolver à IA"_s, u"Transferir"_s, u"Etiquetas"_s, u"Resumir conversa"_s}},
        {"a hand-over waits: the strip hands back",
         {false, true, false, u"aberta"_s, precisa},
         false,
         false,
         {u"Transferir"_s, u"Etiquetas"_s, u"Resumir conversa"_s}},
        {"a helpdesk-bridge chat", {true, true, false, u"aberta"_s, livre}, false, false, {}},
        {"a shared helpdesk-bridge chat: only the note",
         {true, true, false, u"aberta"_s, livre},
         false,
         true,
         {u"Nota interna"_s}},
        {"a reader", {false, false, false, u"aberta"_s, livre}, false, true, {u"Resumir conversa"_s}},
        {"a shared account",
         {false, true, false, u"aberta"_s, livre},
         false,
         true,
         {u"Assumir"_s, u"Transferir"_s, u"Etiquetas"_s, u"Resumir conversa"_s, u"Nota interna"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(rotulos(cm::menuDaConversa(c.contexto, c.ocupado, c.compartilhada)), c.esperado);
    }
    // While an action runs only the action entries are off.
    for (const cm::EntradaDoMenu& e : cm::menuDaConversa(casos[7].contexto, true, true))
        EXPECT_EQ(e.ativa, !e.valor.startsWith(u"acao:")) << e.valor.toStdString();
}

TEST(RegrasDaConversa, BannersFollowTheChannelAndTheWindow) {
    const qint64 agora = 1'700'000'000;
    const auto conversa = [&](qint64 restante) {
        ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, u"5511"_s);
        c.ultima_entrada_em = agora - (86'400 - restante);
        return c;
    };
    const auto textos = [&](const QString& canal, const std::optional<ConversaMsg>& c,
                            const EstadoOperacionalConversa& op = {}) {
        QStringList r;
        for (const cm::Faixa& f : cm::faixas(*Mensageiros::de(canal), c, op, agora))
            r << f.texto;
        return r;
    };
    EXPECT_EQ(textos(u"whatsapp"_s, conversa(2 * 3'600 + 10 * 60)),
              QStringList{u"A janela de 24 horas fecha em 3h. Depois disso, só modelos aprovados."_s});
    EXPECT_EQ(textos(u"whatsapp"_s, conversa(10'800)),
              QStringList{u"A janela de 24 horas fecha em 3h. Depois disso, só modelos aprovados."_s});
    EXPECT_TRUE(textos(u"whatsapp"_s, conversa(4 * 3'600)).isEmpty());
    EXPECT_TRUE(textos(u"whatsapp"_s, std::nullopt).isEmpty());
    // Channels without the window never show it; LINE always shows its push note.
    EXPECT_TRUE(textos(u"telegram"_s, conversa(600)).isEmpty());
    ASSERT_EQ(textos(u"line"_s, conversa(600)).size(), 1);
    EXPECT_TRUE(textos(u"line"_s, conversa(600))[0].contains(u"LINE"));
    // A channel with the human agent's week: the timer names it, and past the window only the
    // week's banner shows.
    const std::shared_ptr<const Mensageiro> humano = [] {
        for (const QString& c : Mensageiros::canais())
            if (Mensageiros::de(c)->janelaDe24h() && Mensageiros::de(c)->respostaHumanaEm7Dias())
                return Mensageiros::de(c);
        return std::shared_ptr<const Mensageiro>();
    }();
    ASSERT_TRUE(humano);
    const QStringList noFim = textos(humano->canal(), conversa(600));
    ASSERT_EQ(noFim.size(), 1);
    EXPECT_TRUE(
        noFim[0].endsWith(u"Depois disso, só uma pessoa responde, como atendimento humano, por até 7 dias."));
    const QStringList passou = textos(humano->canal(), conversa(-3'600));
    ASSERT_EQ(passou.size(), 1);
    EXPECT_TRUE(passou[0].startsWith(u"Passaram 24 horas"));
    // Someone answering now comes first.
    EstadoOperacionalConversa op;
    op.quemResponde = Json{{"nome", "Bruno"}};
    EXPECT_EQ(textos(u"telegram"_s, conversa(600), op),
              QStringList{u"Bruno está respondendo esta conversa agora."_s});
}

TEST(RegrasDaConversa, TheLiveActivityAndTheSubtitle) {
    const qint64 agora = 1'700'000'000;
    struct Caso {
        Json quem;
        QString esperado;
        bool daIa;
    };
    for (const Caso& c :
         {Caso{Json{{"nome", "Ana"}}, u"Ana digitando…"_s, false},
          Caso{Json{{"nome", "Ana"}, {"estado", "gravando"}}, u"Ana gravando áudio…"_s, false},
          Caso{Json{{"estado", "pensando"}}, u"IA pensando…"_s, true},
          Caso{Json{{"estado", "escrevendo"}, {"ate", agora + 5}}, u"IA escrevendo…"_s, true},
          Caso{Json{{"estado", "conferindo"}, {"ate", 0}}, u"Conferindo informações…"_s, true},
          Caso{Json{{"nome", "Ana"}, {"ate", agora - 1}}, QString(), false}}) {
        EstadoOperacionalConversa op;
        op.quemResponde = c.quem;
        SCOPED_TRACE(json::bytes(c.quem).toStdString());
        EXPECT_EQ(cm::atividadeAoVivo(op, agora), c.esperado);
        EXPECT_EQ(cm::atividadeDaIa(op), c.daIa);
    }
    EXPECT_EQ(cm::atividadeAoVivo(EstadoOperacionalConversa{}, agora), QString());

    EstadoOperacionalConversa op;
    op.quemResponde = Json{{"nome", "Ana"}};
    op.atribuida = Json{{"id", "p1"}, {"nome", "Bruno"}};
    op.etiquetas = {u"vip"_s, u"atacado"_s};
    ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, u"5511"_s);
    c.estado = u"pessoa"_s;
    const ContaMensageiro conta = ContaMensageiro::deMapa(
        Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"apelido", "Loja Centro"}});
    const QString s = cm::subtitulo(u"WhatsApp"_s, conta, c, op, agora);
    EXPECT_EQ(s, u"WhatsApp  ·  "_s + conta.origem(QString()) +
                     u"  ·  Com pessoa  ·  Ana digitando…  ·  Atribuída a "
                     u"Bruno  ·  vip, atacado"_s);
    EXPECT_EQ(cm::subtitulo(u"WhatsApp"_s, std::nullopt, std::nullopt, {}, agora), u"WhatsApp"_s);
}

TEST(RegrasDoBalao, TicksAuthorsReactionsAndTheMenu) {
    struct Tiques {
        const char* status;
        cm::Tique tique;
    };
    for (const Tiques& t : {Tiques{"read", cm::Tique::lido}, Tiques{"delivered", cm::Tique::entregue},
                            Tiques{"sending", cm::Tique::relogio}, Tiques{"uncertain", cm::Tique::relogio},
                            Tiques{"failed", cm::Tique::falhou}, Tiques{"sent", cm::Tique::simples},
                            Tiques{"whatever", cm::Tique::simples}})
        EXPECT_EQ(cm::tiqueDe(QString::fromLatin1(t.status)), t.tique) << t.status;
    EXPECT_EQ(cm::kAzulDoLido, 0xFF34B7F1u);

    MensagemMsg nossa = msg(u"m"_s, false);
    EXPECT_FALSE(cm::autoriaDe(nossa, u"Bia"_s, u"ana"_s).mostrar);
    nossa.por_id = u"ana"_s;
    EXPECT_FALSE(cm::autoriaDe(nossa, u"Bia"_s, u"ana"_s).mostrar);
    nossa.por_id = u"bruno"_s;
    EXPECT_TRUE(cm::autoriaDe(nossa, u"Bia"_s, u"ana"_s).mostrar);
    EXPECT_EQ(cm::autoriaDe(nossa, u"Bia"_s, u"ana"_s).nome, u"Você");
    nossa.por_nome = u"Bruno"_s;
    EXPECT_EQ(cm::autoriaDe(nossa, u"Bia"_s, u"ana"_s).nome, u"Bruno");
    MensagemMsg daIa = msg(u"i"_s, false);
    daIa.pela_ia = true;
    EXPECT_EQ(cm::autoriaDe(daIa, u"Bia"_s, u"ana"_s).nome, u"IA");
    EXPECT_TRUE(cm::autoriaDe(daIa, u"Bia"_s, u"ana"_s).mostrar);
    const cm::Autoria cliente = cm::autoriaDe(msg(u"c"_s, true), u"Bia"_s, u"ana"_s);
    EXPECT_EQ(cliente.nome, u"Bia");
    EXPECT_FALSE(cliente.mostrar);

    MensagemMsg r = msg(u"r"_s, true);
    r.minha_reacao = u"👍"_s;
    r.reacao = u"👍"_s;
    EXPECT_EQ(cm::textoDasReacoes(r), u"👍");
    r.minha_reacao.clear();
    EXPECT_EQ(cm::textoDasReacoes(r), u"👍");
    r.minha_reacao = u"❤️"_s;
    EXPECT_EQ(cm::textoDasReacoes(r), u"❤️ 👍");

    MensagemMsg vazia = msg(u"v"_s, true);
    vazia.texto.clear();
    EXPECT_TRUE(cm::semConteudoVisivel(vazia));
    vazia.tipo = u"story_mencao"_s;
    EXPECT_FALSE(cm::semConteudoVisivel(vazia));

    cm::AcoesDoBalao todas{true, true, true, true, true, true};
    EXPECT_EQ(
        cm::entradasDoMenuDoBalao(msg(u"t"_s, true), todas),
        (QStringList{u"nota"_s, u"fixar"_s, u"encaminhar"_s, u"reagir"_s, u"responder"_s, u"copiar"_s}));
    EXPECT_EQ(cm::entradasDoMenuDoBalao(msg(u"t"_s, true), {}), QStringList{u"copiar"_s});
    MensagemMsg oculta = msg(u"o"_s, true);
    oculta.ocultada = true;
    EXPECT_FALSE(cm::entradasDoMenuDoBalao(oculta, todas).contains(u"copiar"_s));
    EXPECT_TRUE(cm::entradasDoMenuDoBalao(oculta, {}).isEmpty());
}

TEST(RegrasDaMidia, KindWidthNameMimeAndSize) {
    const auto com = [](const char* tipo, const char* mime) {
        MensagemMsg m = msg(u"m1"_s, true);
        m.tipo = QString::fromLatin1(tipo);
        m.midia_mime = QString::fromLatin1(mime);
        m.midia_id = u"md9"_s;
        return m;
    };
    EXPECT_EQ(cm::tipoDeMidia(com("sticker", "image/webp")), cm::TipoDeMidia::imagem);
    EXPECT_EQ(cm::larguraDaImagem(com("sticker", "image/webp")), 120);
    EXPECT_EQ(cm::larguraDaImagem(com("image", "image/png")), 260);
    EXPECT_EQ(cm::tipoDeMidia(com("story_resposta", "image/jpeg")), cm::TipoDeMidia::imagem);
    EXPECT_EQ(cm::tipoDeMidia(com("story_mencao", "video/mp4")), cm::TipoDeMidia::documento);
    EXPECT_EQ(cm::tipoDeMidia(com("audio", "audio/ogg")), cm::TipoDeMidia::audio);
    EXPECT_EQ(cm::tipoDeMidia(com("video", "video/mp4")), cm::TipoDeMidia::video);

    struct Nome {
        const char* mime;
        const char* nome;
        const char* esperado;
    };
    for (const Nome& n :
         {Nome{"audio/ogg; codecs=opus", "", "mensagem-md9.ogg"}, Nome{"image/webp", "", "mensagem-md9.bin"},
          Nome{"application/pdf", "", "mensagem-md9.pdf"},
          Nome{"image/png", "C:\\fotos\\praia.png", "praia.png"},
          Nome{"image/png", "../../etc/passwd", "passwd"}}) {
        MensagemMsg m = com("document", n.mime);
        m.midia_nome = QString::fromUtf8(n.nome);
        EXPECT_EQ(cm::nomeDoArquivoDaMidia(m), QString::fromLatin1(n.esperado)) << n.mime << " " << n.nome;
    }
    EXPECT_EQ(cm::mimeDoNome(u"RELATORIO.PDF"_s), u"application/pdf");
    EXPECT_EQ(cm::mimeDoNome(u"semponto"_s), u"application/octet-stream");
    EXPECT_EQ(cm::mimeDoNome(u"a.docx"_s),
              u"application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    EXPECT_EQ(cm::mimeDoNome(u"a.exe"_s), u"application/octet-stream");
    EXPECT_EQ(cm::tamanhoEmKb(1), u"1 KB");
    EXPECT_EQ(cm::tamanhoEmKb(1'024), u"1 KB");
    EXPECT_EQ(cm::tamanhoEmKb(1'025), u"2 KB");
    EXPECT_EQ(cm::tamanhoEmKb(0), QString());

    MensagemMsg mini = com("image", "image/png");
    mini.midia_miniatura = QString::fromLatin1(QByteArray("png!").toBase64());
    EXPECT_EQ(cm::miniaturaDe(mini), QByteArray("png!"));
    mini.midia_miniatura = u"não é base64"_s;
    EXPECT_TRUE(cm::miniaturaDe(mini).isEmpty());
    mini.midia_miniatura = QString(cm::kMaiorMiniatura + 4, u'A');
    EXPECT_TRUE(cm::miniaturaDe(mini).isEmpty());
}

TEST(RegrasDoVisitante, OnlyASafeRecordAddressOpens) {
    struct Caso {
        const char* endereco;
        bool abre;
    };
    for (const Caso& c :
         {Caso{"https://loja.exemplo/clientes/9", true}, Caso{"http://loja.exemplo/clientes/9", false},
          Caso{"https://ana:senha@loja.exemplo/", false}, Caso{"https://ana@loja.exemplo/", false},
          Caso{"https:///semhost", false}, Caso{"javascript:alert(1)", false},
          Caso{"file:///etc/passwd", false}, Caso{"", false}})
        EXPECT_EQ(cm::cadastroPodeAbrir(QString::fromLatin1(c.endereco)), c.abre) << c.endereco;
}
