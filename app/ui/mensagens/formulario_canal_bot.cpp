/*
 * Checks the data of one bot channel, sends it and shows the result. The constructor builds the
 * widgets once; after that the state lives in _enviando, _pronto, _erro and _webhook, and
 * _redesenhar copies it to the widgets, so code that changes one of them calls it next. The button
 * and the Enter key both lead to _enviar, which validates the fields, builds the body, awaits the
 * send function and records the outcome. A successful connection is final for the form: _enviar
 * does nothing once _pronto is true.
 */
#include "ui/mensagens/formulario_canal_bot.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/registros_mensagens.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace canais_bot {

const QList<CanalBot>& canais() {
    static const QList<CanalBot> todos{CanalBot::line, CanalBot::telegram};
    return todos;
}

// Whatever is not line is treated as Telegram, here, in nomeDe and in the checks below, so a new
// channel needs its own branch in each.
QString chave(CanalBot canal) {
    return canal == CanalBot::line ? u"line"_s : u"telegram"_s;
}

QString nomeDe(CanalBot canal) {
    return canal == CanalBot::line ? u"LINE"_s : u"Telegram"_s;
}

} // namespace canais_bot

namespace formulario_canal_bot {

// Tests for missing values first and for format second, so a form that is both incomplete and
// malformed gets the first message. A LINE token only has to be non-empty; for LINE it is the
// Channel ID whose format is checked.
QString problemaDosCampos(CanalBot canal, const QString& token, const QString& channelId,
                          const QString& channelSecret) {
    const QString t = token.trimmed();
    const QString id = channelId.trimmed();
    if (t.isEmpty() || (canal == CanalBot::line && (id.isEmpty() || channelSecret.isEmpty())))
        return idioma::t(u"Preencha todos os campos."_s);
    // ASCII digits only: a digit of another script is no id the platforms give.
    static const QRegularExpression idDaLine(QRegularExpression::anchoredPattern(u"[0-9]{1,30}"_s));
    // The anchored pattern must match the whole token: 123:abc fails, with 3 characters after the
    // colon where at least 20 are required.
    static const QRegularExpression tokenDoTelegram(
        QRegularExpression::anchoredPattern(u"[0-9]+:[A-Za-z0-9_-]{20,}"_s));
    const bool certo =
        canal == CanalBot::line ? idDaLine.match(id).hasMatch() : tokenDoTelegram.match(t).hasMatch();
    if (!certo) return idioma::t(u"Confira o formato dos dados da conta."_s);
    return {};
}

Json corpoDoPedido(CanalBot canal, const QString& apelido, const QString& token, const QString& channelId,
                   const QString& channelSecret) {
    Json corpo = Json::object();
    corpo["apelido"] = json::js(apelido.trimmed());
    corpo["token"] = json::js(token.trimmed());
    if (canal == CanalBot::line) {
        corpo["channel_id"] = json::js(channelId.trimmed());
        corpo["channel_secret"] = json::js(channelSecret.trimmed());
    }
    return corpo;
}

} // namespace formulario_canal_bot

namespace {

// Plain text is forced because a QLabel otherwise guesses the format and could read a text as
// markup.
QLabel* linhaDeTexto(const QString& texto, const char* papel = nullptr) {
    QLabel* l = componentes::rotulo(texto, papel);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Builds the form for one channel. _channelId, _segredo and _textoDoWebhook stay null for
// Telegram, so later code must test them. _redesenhar comes last because it uses the widgets made
// here.
FormularioCanalBot::FormularioCanalBot(CanalBot canal, Envio enviar, QWidget* pai)
    : QWidget(pai), _canal(canal), _envio(std::move(enviar)) {
    setObjectName(u"canal-formulario-"_s + canais_bot::chave(canal));
    const bool line = canal == CanalBot::line;
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    _coluna->setSpacing(tema::espaco::m);
    _titulo = componentes::rotulo(canais_bot::nomeDe(canal), "tituloDeDialogo");
    _titulo->setObjectName(u"canal-titulo"_s);
    _titulo->setTextFormat(Qt::PlainText);
    _coluna->addWidget(_titulo);

    _campos = new QWidget;
    auto* campos = new QVBoxLayout(_campos);
    campos->setContentsMargins(0, 0, 0, 0);
    campos->setSpacing(tema::espaco::p);
    campos->addWidget(linhaDeTexto(
        line ? idioma::t(u"LINE pessoal não tem API. Conecte uma LINE Official Account com Messaging API."_s)
             : idioma::t(
                   u"O bot não lê suas conversas pessoais. A pessoa precisa iniciar a conversa com ele."_s)));
    campos->addWidget(linhaDeTexto(
        line ? idioma::t(
                   u"No LINE Developers, abra o canal Messaging API e copie Channel ID, Channel secret e o "
                   u"token de acesso longo."_s)
             : idioma::t(
                   u"Crie seu bot no @BotFather e cole o token. O Lumora recebe mensagens enviadas ao bot, "
                   u"inclusive em grupos onde ele participa. O modo de privacidade do bot limita o que "
                   u"chega dos grupos."_s),
        "secundario"));
    const auto poe = [campos](QLineEdit* campo) {
        // The label travels with its field: the pair goes into the column together.
        QWidget* par = campo->parentWidget();
        campos->addWidget(par);
        return campo;
    };
    _apelido = poe(_campo(u"canal-apelido"_s, idioma::t(u"Apelido da conta"_s), new QLineEdit));
    if (line) {
        _channelId = poe(_campo(u"canal-id"_s, u"Channel ID"_s, new QLineEdit));
        _segredo = poe(_campo(u"canal-segredo"_s, u"Channel secret"_s, new QLineEdit, true));
        _token = poe(_campo(u"canal-token"_s, idioma::t(u"Token de acesso longo"_s), new QLineEdit, true));
    } else {
        _token = poe(_campo(u"canal-token"_s, idioma::t(u"Token do bot"_s), new QLineEdit, true));
    }
    _coluna->addWidget(_campos);
    if (line)
        _coluna->addWidget(
            linhaDeTexto(idioma::t(u"Quando o token de resposta não estiver disponível, o envio "
                                   u"usa push e conta na cota mensal do seu plano LINE."_s),
                         "secundario"));

    _depois = new QWidget;
    auto* depois = new QVBoxLayout(_depois);
    depois->setContentsMargins(0, 0, 0, 0);
    depois->setSpacing(tema::espaco::p);
    if (line) {
        depois->addWidget(
            linhaDeTexto(idioma::t(u"Depois de conectar, copie o webhook abaixo no LINE Official "
                                   u"Account Manager e ative Usar webhook. Mantenha o modo Chat "
                                   u"ligado."_s)));
        depois->addWidget(linhaDeTexto(idioma::t(u"Webhook da conta"_s), "secundario"));
        _textoDoWebhook = linhaDeTexto({});
        _textoDoWebhook->setObjectName(u"canal-webhook"_s);
        _textoDoWebhook->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        depois->addWidget(_textoDoWebhook);
    }
    _coluna->addWidget(_depois);

    _textoDoErro = componentes::textoSimples({}, tema::Papel::subtituloDeLista, tema::atual().cores().erro);
    _textoDoErro->setObjectName(u"canal-erro"_s);
    _textoDoErro->setWordWrap(true);
    _coluna->addWidget(_textoDoErro);
    _coluna->addStretch(1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    _cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelar->setObjectName(u"canal-cancelar"_s);
    // The same button is Cancelar before connecting and Fechar after, and _pronto tells the
    // listener which case it was. During a send it does nothing, so it cannot close the form while
    // the outcome is unknown.
    connect(_cancelar, &QPushButton::clicked, this, [this] {
        if (!_enviando) Q_EMIT fechar(_pronto);
    });
    botoes->addWidget(_cancelar);
    _conectar = componentes::botao(idioma::t(u"Conectar"_s), "preenchido");
    _conectar->setObjectName(u"canal-conectar"_s);
    // Taken while the label is set, so the button does not shrink when _redesenhar blanks its text
    // for the spinner.
    _conectar->setMinimumWidth(_conectar->sizeHint().width());
    // While sending the button shows a small spinner instead of its label.
    _girador = componentes::girador(16, 2, tema::atual().cores().naPrimaria);
    // The spinner is a child of the button but sits in no layout, so _redesenhar has to place it
    // by hand.
    _girador->setParent(_conectar);
    _girador->hide();
    connect(_conectar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_enviar(), u"[mensagens] "_s); });
    botoes->addWidget(_conectar);
    _coluna->addLayout(botoes);
    _redesenhar();
}

// Wraps the field and its label in a new widget that has no parent yet. The caller must add the
// field's parentWidget() to a layout, or the pair is neither shown in the form nor freed with it.
QLineEdit* FormularioCanalBot::_campo(const QString& chave, const QString& rotulo, QLineEdit* campo,
                                      bool segredo) {
    auto* par = new QWidget;
    auto* v = new QVBoxLayout(par);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::xs);
    QLabel* r = componentes::rotulo(rotulo, "secundario");
    r->setTextFormat(Qt::PlainText);
    r->setBuddy(campo);
    v->addWidget(r);
    campo->setObjectName(chave);
    campo->setAccessibleName(rotulo);
    // No suggestions, no learning of what is typed, no changes to it.
    Qt::InputMethodHints dicas = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    if (segredo) {
        dicas |= Qt::ImhSensitiveData | Qt::ImhHiddenText;
        campo->setEchoMode(QLineEdit::Password);
        campo->setStyleSheet(u"lineedit-password-character: 8226;"_s);
        // Longer input is cut at the limit: 4096 characters for a secret, 60 for the other fields.
        campo->setMaxLength(kMaiorSegredo);
    } else {
        campo->setMaxLength(kMaiorCampo);
    }
    campo->setInputMethodHints(dicas);
    connect(campo, &QLineEdit::returnPressed, this,
            [this] { assincrono::soltar(_enviar(), u"[mensagens] "_s); });
    v->addWidget(campo);
    return campo;
}

// Runs only after acceptance; a failed attempt leaves the secrets in the fields, where they can be
// corrected and sent again.
void FormularioCanalBot::_limparSegredos() {
    if (_segredo) _segredo->clear();
    _token->clear();
}

void FormularioCanalBot::_redesenhar() {
    _titulo->setText(_pronto ? idioma::t(u"Conexão pronta"_s) : canais_bot::nomeDe(_canal));
    _campos->setVisible(!_pronto);
    _depois->setVisible(_pronto && _canal == CanalBot::line);
    if (_textoDoWebhook) _textoDoWebhook->setText(_webhook);
    _textoDoErro->setText(_erro);
    _textoDoErro->setVisible(!_erro.isEmpty());
    for (QLineEdit* c : {_apelido, _channelId, _segredo, _token})
        if (c) c->setEnabled(!_enviando);
    _cancelar->setText(_pronto ? idioma::t(u"Fechar"_s) : idioma::t(u"Cancelar"_s));
    _cancelar->setEnabled(!_enviando);
    _conectar->setVisible(!_pronto);
    _conectar->setEnabled(!_enviando);
    _conectar->setText(_enviando ? QString() : idioma::t(u"Conectar"_s));
    _girador->setVisible(_enviando);
    // Centres the spinner on the button's current size: a button 100 wide and a spinner 16 wide
    // give x = 42.
    if (_enviando)
        _girador->move((_conectar->width() - _girador->width()) / 2,
                       (_conectar->height() - _girador->height()) / 2);
}

// The values are read from the fields before the first suspension, with no chance for the user to
// edit between the check and the building of the body. A failed check returns with _enviando still
// false and nothing sent.
QCoro::Task<> FormularioCanalBot::_enviar() {
    if (_enviando || _pronto) co_return;
    const QString segredo = _segredo ? _segredo->text() : QString();
    const QString channelId = _channelId ? _channelId->text() : QString();
    const QString problema =
        formulario_canal_bot::problemaDosCampos(_canal, _token->text(), channelId, segredo);
    if (!problema.isEmpty()) {
        _erro = problema;
        _redesenhar();
        co_return;
    }
    _enviando = true;
    _erro.clear();
    _redesenhar();
    const Json corpo =
        formulario_canal_bot::corpoDoPedido(_canal, _apelido->text(), _token->text(), channelId, segredo);
    // The form may be destroyed while the request runs. The QPointer lives in the coroutine's
    // frame and turns null in that case, so after the await members are reached only through it.
    QPointer<FormularioCanalBot> eu(this);
    bool aceito = false;
    QString webhook;
    try {
        const Json r = co_await _envio(corpo);
        aceito = registros_mensagens::verdade(r, "ok");
        webhook = registros_mensagens::textoDe(r, "webhook");
    } catch (...) {
        // aceito may already be true if reading the webhook threw, so it is set back.
        aceito = false;
    }
    if (!eu) co_return;
    if (aceito) {
        eu->_limparSegredos();
        eu->_pronto = true;
        eu->_webhook = webhook;
    } else {
        // A refusal and an exception share this message; _pronto stays false, so the user can try
        // again.
        eu->_erro = idioma::t(u"Não consegui conectar. Confira os dados e tente novamente."_s);
    }
    // Cleared on both outcomes and before the redraw, which would otherwise leave the controls
    // disabled.
    eu->_enviando = false;
    eu->_redesenhar();
}
