// The LINE and Telegram bot channels: the field checks and the body, the card against the
// account server's stand-in (every request checked), the connect form's roads to ready and to
// a refusal, an account switch while the form is open or a request is under way, and
// disconnecting a bot account.

#include "ui/mensagens/canais_bot.h"

#include "mensagens/mensagens_apoio.h"

#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/cartao_dos_canais.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

const QString kPreencha = u"Preencha todos os campos."_s;
const QString kFormato = u"Confira o formato dos dados da conta."_s;
const QString kRecusa = u"Não consegui conectar. Confira os dados e tente novamente."_s;

TEST(FormularioCanalBotRegras, FieldChecksAnswerTheFirstFailingRule) {
    const QString vinte = u"AbCdEfGhIj0123456_-x"_s;
    ASSERT_EQ(vinte.size(), 20);
    struct Caso {
        CanalBot canal;
        QString token, id, segredo;
        QString esperado;
    };
    const QList<Caso> casos{
        {CanalBot::telegram, u"123:"_s + vinte, {}, {}, {}},
        {CanalBot::telegram, u"  123:"_s + vinte + u"  "_s, {}, {}, {}},
        {CanalBot::telegram, u"123:"_s + vinte.left(19), {}, {}, kFormato},
        {CanalBot::telegram, u"123"_s + vinte, {}, {}, kFormato},
        {CanalBot::telegram, u":"_s + vinte, {}, {}, kFormato},
        {CanalBot::telegram, u"123:"_s + vinte.left(19) + u"é"_s, {}, {}, kFormato},
        {CanalBot::telegram, u"١٢٣:"_s + vinte, {}, {}, kFormato},
        {CanalBot::telegram, u"   "_s, {}, {}, kPreencha},
        {CanalBot::line, u"tok"_s, QString(30, u'7'), u"s"_s, {}},
        {CanalBot::line, u"tok"_s, QString(31, u'7'), u"s"_s, kFormato},
        {CanalBot::line, u"tok"_s, u"12a4"_s, u"s"_s, kFormato},
        {CanalBot::line, u"tok"_s, u"١٢"_s, u"s"_s, kFormato},
        {CanalBot::line, u"tok"_s, u" 42 "_s, u"   "_s, {}},
        {CanalBot::line, u"tok"_s, u"42"_s, {}, kPreencha},
        {CanalBot::line, u"tok"_s, u"  "_s, u"s"_s, kPreencha},
        {CanalBot::line, {}, u"42"_s, u"s"_s, kPreencha},
        // The format of a Telegram token is no LINE rule, and the other way round.
        {CanalBot::line, u"sem-formato"_s, u"42"_s, u"s"_s, {}},
        {CanalBot::telegram, u"123:"_s + vinte, u"abc"_s, {}, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(formulario_canal_bot::problemaDosCampos(c.canal, c.token, c.id, c.segredo), c.esperado)
            << canais_bot::chave(c.canal).toStdString() << " token=" << c.token.toStdString()
            << " id=" << c.id.toStdString() << " segredo=[" << c.segredo.toStdString() << "]";
}

TEST(FormularioCanalBotRegras, TheBodyIsTrimmedAndInTheServersOrder) {
    EXPECT_EQ(json::texto(formulario_canal_bot::corpoDoPedido(CanalBot::line, u" Loja "_s, u" t1 "_s,
                                                              u" 42 "_s, u"   "_s)),
              u"{\"apelido\":\"Loja\",\"token\":\"t1\",\"channel_id\":\"42\",\"channel_secret\":\"\"}"_s);
    EXPECT_EQ(
        json::texto(formulario_canal_bot::corpoDoPedido(CanalBot::telegram, {}, u"1:x"_s, u"42"_s, u"s"_s)),
        u"{\"apelido\":\"\",\"token\":\"1:x\"}"_s)
        << "a Telegram body carries no LINE fields";
}

TEST(FormularioCanalBotRegras, OnlyWellFormedIdsCanBeDisconnected) {
    const QList<QPair<QString, bool>> casos{
        {u"line:1"_s, true},
        {u"telegram:"_s + QString(30, u'9'), true},
        {u"telegram:"_s + QString(31, u'9'), false},
        {u"line:"_s, false},
        {u"sms:12"_s, false},
        {u"line:12/../../site/w1"_s, false},
        {u"line:12?x=1"_s, false},
        {u"LINE:12"_s, false},
        {u" line:12"_s, false},
        {u"line:12\n"_s, false},
    };
    for (const auto& [id, sim] : casos)
        EXPECT_EQ(canais_bot::idDesconectavel(id), sim) << id.toStdString();
}

class CanaisBotTela : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        canais_mensagens::ServicosDosCanais s;
        s.contas = [] { return QList<ContaMensageiro>{}; };
        s.recarregarContas = [this]() -> QCoro::Task<> {
            ++recargas;
            co_return;
        };
        s.aoMudar = [this](QObject* contexto, std::function<void()> f) {
            QObject::connect(&aviso, &QObject::objectNameChanged, contexto, std::move(f));
        };
        canais_mensagens::instalar(s);
        coluna = new QVBoxLayout(&tela);
        coluna->addStretch(1);
        tela.resize(900, 760);
        tela.show();
    }
    void TearDown() override {
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(20);
        }
        delete cartao;
        AvisoNoTopo::esconderAvisos();
        canais_mensagens::instalar({});
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // The inbox or the account changed.
    void mudou() { aviso.setObjectName(aviso.objectName() + u"x"_s); }
    int pedidosDeBots() const { return servidor.mensagens.pedidos("GET", u"/bots"_s).size(); }
    // The card on the screen, once its first answer arrived.
    void abrirCartao() {
        cartao = new CanaisBot;
        coluna->insertWidget(0, cartao);
        cartao->show();
        ASSERT_TRUE(apoio::girarAte([&] { return !cartao->resposta().empty(); }, 20'000));
        girar(20);
    }
    template <class T> T* noCartao(const QString& nome) { return cartao->findChild<T*>(nome); }
    template <class T> T* noPainel(const QString& nome) {
        largura::Painel* p = largura::painelAberto(&tela);
        return p && p->conteudo() ? p->conteudo()->findChild<T*>(nome) : nullptr;
    }
    FormularioCanalBot* formulario() {
        largura::Painel* p = largura::painelAberto(&tela);
        return p && p->conteudo() ? p->conteudo()->findChild<FormularioCanalBot*>() : nullptr;
    }
    // Presses a channel's row and waits for its form.
    FormularioCanalBot* abrirFormulario(const QString& chave) {
        auto* linha = noCartao<QPushButton>(u"mensagens-canal-"_s + chave);
        EXPECT_TRUE(linha && linha->isEnabled());
        if (!linha) return nullptr;
        linha->click();
        EXPECT_TRUE(apoio::girarAte([&] { return formulario() != nullptr; }, 20'000));
        girar(20);
        return formulario();
    }
    QString textoNoPainel(const QString& nome) {
        auto* l = noPainel<QLabel>(nome);
        return l ? l->text() : u"<ausente>"_s;
    }
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    void enviarPronto(FormularioCanalBot* f) {
        noPainel<QPushButton>(u"canal-conectar"_s)->click();
        ASSERT_TRUE(apoio::girarAte([&] { return !f->enviando(); }, 20'000));
        girar(20);
    }

    int recargas = 0;
    QObject aviso;
    QWidget tela;
    QVBoxLayout* coluna = nullptr;
    QPointer<CanaisBot> cartao;
};

} // namespace

TEST_F(CanaisBotTela, RowsFollowWhatTheServerOffers) {
    struct Caso {
        std::optional<Json> canais; // none: the answer has no "canais"
        bool line, telegram;
    };
    const QList<Caso> casos{
        {std::nullopt, false, false},
        {Json{{"telegram", true}}, false, true},
        {Json{{"line", true}, {"telegram", true}}, true, true},
        {Json{{"line", "sim"}, {"telegram", 1}}, false, false},
        {Json::array({"line", "telegram"}), false, false},
    };
    for (const Caso& c : casos) {
        servidor.mensagens.canaisDeBot = c.canais.value_or(Json());
        abrirCartao();
        const std::string rotulo = c.canais ? json::texto(*c.canais).toStdString() : "sem canais";
        for (const auto& [chave, sim] :
             {std::pair{u"line"_s, c.line}, std::pair{u"telegram"_s, c.telegram}}) {
            auto* linha = noCartao<QPushButton>(u"mensagens-canal-"_s + chave);
            ASSERT_TRUE(linha) << rotulo;
            EXPECT_EQ(linha->isEnabled(), sim) << rotulo << " " << chave.toStdString();
            EXPECT_EQ(noCartao<QLabel>(u"mensagens-canal-"_s + chave + u"-subtitulo"_s)->text(),
                      sim ? u"Conectar"_s : u"Em breve"_s)
                << rotulo;
            if (!sim) {
                linha->click();
                girar(30);
                EXPECT_FALSE(largura::painelAberto(&tela)) << "a channel not offered opens nothing";
            }
        }
        auto* works = noCartao<QWidget>(u"mensagens-canal-lineworks"_s);
        ASSERT_TRUE(works);
        EXPECT_FALSE(works->isEnabled());
        EXPECT_EQ(noCartao<QLabel>(u"mensagens-canal-lineworks-subtitulo"_s)->text(),
                  u"Em breve · LINE WORKS usa um bot da empresa. Não permite ler conversas entre pessoas."_s);
        delete cartao;
    }
}

TEST_F(CanaisBotTela, ALineBotConnectsAndTheFormShowsItsWebhookOnce) {
    tema::aplicar(tema::Modo::claro, 1.0);
    abrirCartao();
    EXPECT_EQ(pedidosDeBots(), 1);
    FormularioCanalBot* f = abrirFormulario(u"line"_s);
    ASSERT_TRUE(f);
    EXPECT_EQ(textoNoPainel(u"canal-titulo"_s), u"LINE"_s);
    auto* segredo = noPainel<QLineEdit>(u"canal-segredo"_s);
    auto* token = noPainel<QLineEdit>(u"canal-token"_s);
    auto* apelido = noPainel<QLineEdit>(u"canal-apelido"_s);
    ASSERT_TRUE(segredo && token && apelido && noPainel<QLineEdit>(u"canal-id"_s));
    EXPECT_EQ(segredo->echoMode(), QLineEdit::Password);
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(apelido->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(segredo->maxLength(), 4096);
    EXPECT_EQ(apelido->maxLength(), 60);
    EXPECT_TRUE(segredo->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    apelido->setText(u"  Loja <b>Centro</b> "_s);
    noPainel<QLineEdit>(u"canal-id"_s)->setText(u" 1657000000 "_s);
    segredo->setText(u" s3gr3d0 "_s);
    token->setText(u"tokenLongoDeAcesso+/="_s);
    capturar(u"canal_bot_line_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(u"canal_bot_line_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
    enviarPronto(f);

    const auto pedidos = servidor.mensagens.pedidos("POST", u"/bots/line/conectar"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].corpo,
              QByteArray(R"({"apelido":"Loja <b>Centro</b>","token":"tokenLongoDeAcesso+/=",)"
                         R"("channel_id":"1657000000","channel_secret":"s3gr3d0"})"));
    EXPECT_EQ(pedidos[0].cabecalho("authorization"), QByteArray("Bearer chave-de-ana"));
    EXPECT_TRUE(pedidos[0].consulta.isEmpty()) << "no secret in the address";
    EXPECT_TRUE(f->pronto());
    EXPECT_EQ(textoNoPainel(u"canal-titulo"_s), u"Conexão pronta"_s);
    EXPECT_EQ(textoNoPainel(u"canal-webhook"_s), u"https://lumora.example/webhook/line/9000000001"_s);
    EXPECT_TRUE(noPainel<QLabel>(u"canal-webhook"_s)->isVisible());
    EXPECT_TRUE(noPainel<QLabel>(u"canal-webhook"_s)->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(segredo->text().isEmpty());
    EXPECT_TRUE(token->text().isEmpty());
    EXPECT_FALSE(noPainel<QPushButton>(u"canal-conectar"_s)->isVisible());
    EXPECT_FALSE(noPainel<QLabel>(u"canal-erro"_s)->isVisible());
    auto* fechar = noPainel<QPushButton>(u"canal-cancelar"_s);
    EXPECT_EQ(fechar->text(), u"Fechar"_s);
    capturar(u"canal_bot_line_pronto_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(u"canal_bot_line_pronto_escuro"_s);

    fechar->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return !largura::painelAberto(&tela) && pedidosDeBots() == 2; }, 20'000));
    EXPECT_EQ(recargas, 1) << "the inbox's accounts are reloaded before the card";
    ASSERT_TRUE(
        apoio::girarAte([&] { return noCartao<QWidget>(u"mensagens-bot-line:9000000001"_s); }, 20'000));
    EXPECT_TRUE(noCartao<QToolButton>(u"mensagens-bot-desconectar-line:9000000001"_s));
    bool achou = false;
    for (QLabel* l : noCartao<QWidget>(u"mensagens-bot-line:9000000001"_s)->findChildren<QLabel*>())
        if (l->text() == u"Loja <b>Centro</b>") {
            achou = true;
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << "a nickname is shown as typed";
        }
    EXPECT_TRUE(achou);
    tema::aplicar(tema::Modo::claro, 1.0);
    capturar(u"canal_bot_cartao_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(u"canal_bot_cartao_escuro"_s);
}

TEST_F(CanaisBotTela, ARefusedOrFailedSendKeepsTheSecretsForAnotherTry) {
    abrirCartao();
    FormularioCanalBot* f = abrirFormulario(u"line"_s);
    ASSERT_TRUE(f);
    noPainel<QLineEdit>(u"canal-id"_s)->setText(u"42"_s);
    noPainel<QLineEdit>(u"canal-segredo"_s)->setText(u"segredo-do-canal"_s);
    noPainel<QLineEdit>(u"canal-token"_s)->setText(u"token-longo"_s);
    const QString caminho = apoio::MensagensDaConta::prefixo() + u"/bots/line/conectar"_s;
    // Each try meets one failure; the last one is accepted.
    servidor.falhar("POST", caminho, {200}, R"({"ok":false,"webhook":"https://x.example/w"})");
    servidor.falhar("POST", caminho, {200}, R"({"webhook":"https://x.example/w"})");
    servidor.falhar("POST", caminho, {400}, R"({"error":{"message":"token inválido: token-longo"}})");
    servidor.falhar("POST", caminho, {200}, R"(["ok"])");
    apoio::Falha cortada;
    cortada.cortar = true;
    servidor.falharAssim("POST", caminho, cortada);
    for (int tentativa = 1; tentativa <= 5; ++tentativa) {
        enviarPronto(f);
        EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/bots/line/conectar"_s).size(), tentativa);
        EXPECT_FALSE(f->pronto()) << tentativa;
        EXPECT_EQ(f->erro(), kRecusa) << tentativa;
        EXPECT_EQ(textoNoPainel(u"canal-erro"_s), kRecusa) << "the server's words never reach the form";
        EXPECT_EQ(noPainel<QLineEdit>(u"canal-segredo"_s)->text(), u"segredo-do-canal"_s);
        EXPECT_EQ(noPainel<QLineEdit>(u"canal-token"_s)->text(), u"token-longo"_s);
        EXPECT_TRUE(noPainel<QPushButton>(u"canal-conectar"_s)->isEnabled());
        EXPECT_EQ(textoNoPainel(u"canal-titulo"_s), u"LINE"_s);
    }
    capturar(u"canal_bot_erro_claro"_s);
    enviarPronto(f);
    EXPECT_TRUE(f->pronto());
    EXPECT_TRUE(f->erro().isEmpty());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty()) << "form failures stay inside the form";
}

TEST_F(CanaisBotTela, ATelegramTokenOfTheWrongFormSendsNothing) {
    abrirCartao();
    FormularioCanalBot* f = abrirFormulario(u"telegram"_s);
    ASSERT_TRUE(f);
    EXPECT_FALSE(noPainel<QLineEdit>(u"canal-id"_s));
    EXPECT_FALSE(noPainel<QLineEdit>(u"canal-segredo"_s));
    enviarPronto(f);
    EXPECT_EQ(textoNoPainel(u"canal-erro"_s), kPreencha);
    noPainel<QLineEdit>(u"canal-token"_s)->setText(u"123456:"_s + QString(19, u'a'));
    enviarPronto(f);
    EXPECT_EQ(textoNoPainel(u"canal-erro"_s), kFormato);
    EXPECT_TRUE(noPainel<QLabel>(u"canal-erro"_s)->isVisible());
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/bots/telegram/conectar"_s).isEmpty());
    capturar(u"canal_bot_telegram_claro"_s);
    noPainel<QLineEdit>(u"canal-token"_s)->setText(u"123456:"_s + QString(20, u'a'));
    enviarPronto(f);
    ASSERT_EQ(servidor.mensagens.pedidos("POST", u"/bots/telegram/conectar"_s).size(), 1);
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/bots/telegram/conectar"_s)[0].corpo,
              QByteArray(R"({"apelido":"","token":"123456:aaaaaaaaaaaaaaaaaaaa"})"));
    EXPECT_TRUE(f->pronto());
    EXPECT_EQ(textoNoPainel(u"canal-titulo"_s), u"Conexão pronta"_s);
    EXPECT_FALSE(noPainel<QLabel>(u"canal-webhook"_s)) << "a Telegram bot has no webhook to paste";
    EXPECT_FALSE(noPainel<QLineEdit>(u"canal-token"_s)->isVisible());
}

TEST_F(CanaisBotTela, AnAccountSwitchReplacesTheOpenForm) {
    abrirCartao();
    ASSERT_TRUE(abrirFormulario(u"line"_s));
    noPainel<QLineEdit>(u"canal-segredo"_s)->setText(u"segredo"_s);
    conta.trocar(u"bia"_s);
    mudou();
    ASSERT_TRUE(apoio::girarAte([&] { return formulario() == nullptr; }, 20'000));
    EXPECT_EQ(textoNoPainel(u"canal-conta-mudou-texto"_s), u"A conta mudou. Abra a conexão novamente."_s);
    capturar(u"canal_bot_conta_mudou_claro"_s);
    noPainel<QPushButton>(u"canal-fechar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 20'000));
    girar(50);
    EXPECT_EQ(recargas, 0) << "nothing is reloaded for an account that is gone";
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/bots/line/conectar"_s).isEmpty());
}

TEST_F(CanaisBotTela, AnAccountSwitchDuringTheSendFailsIt) {
    abrirCartao();
    FormularioCanalBot* f = abrirFormulario(u"telegram"_s);
    ASSERT_TRUE(f);
    noPainel<QLineEdit>(u"canal-token"_s)->setText(u"1:"_s + QString(24, u'Z'));
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 5'000;
    servidor.falharAssim("POST", apoio::MensagensDaConta::prefixo() + u"/bots/telegram/conectar"_s, lenta);
    noPainel<QPushButton>(u"canal-conectar"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("POST", u"/bots/telegram/conectar"_s).size() == 1; },
        20'000));
    EXPECT_TRUE(f->enviando());
    EXPECT_FALSE(noPainel<QPushButton>(u"canal-conectar"_s)->isEnabled());
    EXPECT_FALSE(noPainel<QPushButton>(u"canal-cancelar"_s)->isEnabled());
    EXPECT_FALSE(noPainel<QLineEdit>(u"canal-token"_s)->isEnabled());
    EXPECT_TRUE(noPainel<QPushButton>(u"canal-conectar"_s)->text().isEmpty()) << "the spinner stands instead";
    noPainel<QPushButton>(u"canal-cancelar"_s)->click();
    girar(20);
    EXPECT_TRUE(largura::painelAberto(&tela)) << "a send under way keeps the dialog";
    conta.trocar(u"bia"_s);
    avancar(6'000);
    ASSERT_TRUE(apoio::girarAte([&] { return !f->enviando(); }, 20'000));
    EXPECT_FALSE(f->pronto()) << "an answer for the account that is gone connects nothing here";
    EXPECT_EQ(f->erro(), kRecusa);
}

TEST_F(CanaisBotTela, TheCardDropsAnAnswerOfTheAccountThatIsGone) {
    servidor.mensagens.bots = {Json{{"id", "line:5"}, {"apelido", "Da Ana"}, {"canal", "line"}}};
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 5'000;
    servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + u"/bots"_s, lenta);
    cartao = new CanaisBot;
    coluna->insertWidget(0, cartao);
    ASSERT_TRUE(apoio::girarAte([&] { return pedidosDeBots() == 1; }, 20'000));
    conta.trocar(QString());
    mudou();
    avancar(6'000);
    girar(50);
    EXPECT_TRUE(cartao->resposta().empty());
    EXPECT_FALSE(noCartao<QWidget>(u"mensagens-bot-line:5"_s));
    EXPECT_EQ(pedidosDeBots(), 1) << "signed out, the card asks nothing";
    conta.trocar(u"ana"_s);
    mudou();
    ASSERT_TRUE(apoio::girarAte([&] { return noCartao<QWidget>(u"mensagens-bot-line:5"_s); }, 20'000));
}

TEST_F(CanaisBotTela, DisconnectingAsksFirstAndActsOnlyOnWellFormedIds) {
    servidor.mensagens.bots = {
        Json{{"id", "line:123"}, {"apelido", "Loja"}, {"canal", "line"}},
        Json{{"id", "line:1/../../site/w1"}, {"apelido", "Forjada"}, {"canal", "line"}},
        Json{{"id", "sms:9"}, {"canal", "sms"}}, Json("não é objeto"),
        Json{{"id", "telegram:7"}, {"canal", "telegram"}}};
    servidor.mensagens.contas = Json::array();
    abrirCartao();
    EXPECT_TRUE(noCartao<QWidget>(u"mensagens-bot-telegram:7"_s));
    for (const QString& id : {u"line:1/../../site/w1"_s, u"sms:9"_s}) {
        auto* b = noCartao<QToolButton>(u"mensagens-bot-desconectar-"_s + id);
        ASSERT_TRUE(b) << id.toStdString();
        b->click();
        girar(30);
        EXPECT_FALSE(largura::painelAberto(&tela)) << id.toStdString();
    }
    noCartao<QToolButton>(u"mensagens-bot-desconectar-line:123"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return noPainel<QPushButton>(u"canal-desconectar-cancelar"_s); }, 20'000));
    bool titulo = false;
    for (QLabel* l : largura::painelAberto(&tela)->conteudo()->findChildren<QLabel*>())
        titulo = titulo || l->text() == u"Desconectar este mensageiro?";
    EXPECT_TRUE(titulo);
    capturar(u"canal_bot_desconectar_claro"_s);
    noPainel<QPushButton>(u"canal-desconectar-cancelar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 20'000));
    girar(30);
    EXPECT_EQ(servidor.pedidos("DELETE", apoio::MensagensDaConta::prefixo() + u"/bots/conta/line:123"_s), 0);
    noCartao<QToolButton>(u"mensagens-bot-desconectar-line:123"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return noPainel<QPushButton>(u"canal-desconectar-confirmar"_s); }, 20'000));
    noPainel<QPushButton>(u"canal-desconectar-confirmar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !noCartao<QWidget>(u"mensagens-bot-line:123"_s); }, 20'000));
    const auto apagados = servidor.mensagens.pedidos("DELETE", u"/bots/conta/line:123"_s);
    ASSERT_EQ(apagados.size(), 1);
    EXPECT_TRUE(apagados[0].corpo.isEmpty());
    EXPECT_EQ(recargas, 1);
    EXPECT_EQ(pedidosDeBots(), 2);
    EXPECT_TRUE(noCartao<QWidget>(u"mensagens-bot-telegram:7"_s));
    EXPECT_EQ(servidor.mensagens.bots.size(), 4);
}

TEST_F(CanaisBotTela, AFailedDisconnectGivesOneNoticeAndKeepsTheList) {
    servidor.mensagens.bots = {Json{{"id", "telegram:7"}, {"apelido", "Bot"}, {"canal", "telegram"}}};
    abrirCartao();
    servidor.falhar("DELETE", apoio::MensagensDaConta::prefixo() + u"/bots/conta/telegram:7"_s, {500},
                    R"({"error":{"message":"token 123:segredo recusado"}})");
    noCartao<QToolButton>(u"mensagens-bot-desconectar-telegram:7"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return noPainel<QPushButton>(u"canal-desconectar-confirmar"_s); }, 20'000));
    noPainel<QPushButton>(u"canal-desconectar-confirmar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 20'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Não consegui falar com o servidor. Tente de novo."_s});
    EXPECT_TRUE(noCartao<QWidget>(u"mensagens-bot-telegram:7"_s));
    EXPECT_EQ(recargas, 0);
    EXPECT_EQ(pedidosDeBots(), 1);
}
