/*
 * Builds a two-page stack, a consent form and a notice, and turns the form into a Json result.
 * Handlers on the two text fields and the switch keep trimmed copies in _fonte, _evidencia and
 * _consentido, so the later steps read those members and not the widgets. _reconstruir picks the
 * page and the button's text whenever the port or the switch changes. The button runs _confirmar,
 * which validates, asks again whether the port is current and then emits concluiu.
 */
#include "ui/mensagens/atendimento_consentimento.h"

#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString tr_(const QString& pt) {
    return atendimento_textos::textoAtendimento(pt, Idioma::codigo());
}

// Plain text is forced because QLabel otherwise guesses the format, and a string that looks like
// markup would be rendered as rich text.
QLabel* texto(const QString& t, const char* nome = nullptr) {
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (nome) l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// Starts empty and hidden, so it takes no room in the column until _conferir fills and shows it.
QLabel* erro(const char* nome) {
    QLabel* l = texto(QString(), nome);
    l->hide();
    return l;
}

} // namespace

// The port may be null: the connection to its signal is then skipped, atual() answers false and
// the page opens on the notice.
ConsentimentoAtendimento::ConsentimentoAtendimento(PortaAtendimentoConversa* porta,
                                                   std::function<bool()> atual, QString contato, QWidget* pai)
    : QWidget(pai), _porta(porta), _atual(std::move(atual)), _contato(std::move(contato)) {
    setObjectName(u"atendimento-consentimento"_s);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);

    // The app bar: back, then the title.
    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(8, 8, 16, 8);
    auto* voltar = new QToolButton;
    voltar->setObjectName(u"atendimento-consentimento-voltar"_s);
    voltar->setText(u"←"_s);
    voltar->setToolTip(idioma::t(u"Voltar"_s));
    voltar->setAutoRaise(true);
    connect(voltar, &QToolButton::clicked, this, [this] { Q_EMIT voltou(); });
    barra->addWidget(voltar);
    QLabel* titulo = texto(tr_(u"Consentimento para campanhas"_s), "atendimento-consentimento-titulo");
    QFont f = titulo->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    titulo->setFont(f);
    barra->addWidget(titulo, 1);
    raiz->addLayout(barra);

    // The order in which the pages are added matters: _reconstruir selects the form as index 0 and
    // the notice as index 1.
    _corpo = new QStackedWidget;
    raiz->addWidget(_corpo, 1);

    // The form, at most 640 wide, centred at the top.
    auto* pagina = new QWidget;
    auto* centro = new QHBoxLayout(pagina);
    // The form's stretch of 100 against 1 on either side gives it nearly the whole width until its
    // maximum stops it. In a page 1000 wide it stays at 640 and the side stretches share the
    // remaining 360, about 180 each.
    centro->addStretch(1);
    auto* formulario = new QWidget;
    formulario->setMaximumWidth(640);
    formulario->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centro->addWidget(formulario, 100);
    centro->addStretch(1);
    auto* coluna = new QVBoxLayout(formulario);
    coluna->setContentsMargins(16, 8, 16, 16);
    coluna->setSpacing(10);
    coluna->addWidget(
        texto(tr_(u"Registre somente o consentimento explícito desta pessoa. Uma mensagem recebida "
                  u"não é consentimento."_s)));
    auto* linhaDaChave = new QHBoxLayout;
    _chave = new Interruptor;
    _chave->setObjectName(u"atendimento-consentimento-ativo"_s);
    _chave->setCheckable(true);
    QLabel* rotuloDaChave = texto(tr_(u"Autorizou campanhas pelo WhatsApp"_s));
    _chave->setAccessibleName(rotuloDaChave->text());
    // The button says whether a press registers or revokes, so it has to be redrawn with the
    // switch.
    connect(_chave, &QAbstractButton::toggled, this, [this](bool ligado) {
        _consentido = ligado;
        _reconstruir();
    });
    linhaDaChave->addWidget(rotuloDaChave, 1);
    linhaDaChave->addWidget(_chave);
    coluna->addLayout(linhaDaChave);

    coluna->addWidget(texto(tr_(u"Origem do consentimento"_s)));
    _campoFonte = new QLineEdit;
    _campoFonte->setObjectName(u"atendimento-consentimento-fonte"_s);
    _campoFonte->setMaxLength(kMaiorFonte);
    connect(_campoFonte, &QLineEdit::textChanged, this, [this](const QString& t) { _fonte = t.trimmed(); });
    coluna->addWidget(_campoFonte);
    _erroFonte = erro("atendimento-consentimento-fonte-erro");
    coluna->addWidget(_erroFonte);

    coluna->addWidget(texto(tr_(u"Referência da evidência"_s)));
    _campoEvidencia = new QPlainTextEdit;
    _campoEvidencia->setObjectName(u"atendimento-consentimento-evidencia"_s);
    // Between two and four lines of text are visible. With a line spacing of 16 the height runs
    // from 44 to 76.
    const int linha = QFontMetrics(_campoEvidencia->font()).lineSpacing();
    _campoEvidencia->setMinimumHeight(2 * linha + 12);
    _campoEvidencia->setMaximumHeight(4 * linha + 12);
    connect(_campoEvidencia, &QPlainTextEdit::textChanged, this, [this] {
        QString t = _campoEvidencia->toPlainText();
        // Typed or pasted beyond the limit: the end is cut, as a one-line field would.
        if (t.size() > kMaiorEvidencia) {
            t.truncate(kMaiorEvidencia);
            // setPlainText emits textChanged, which would run this handler again inside itself. It
            // also puts the cursor at the start, hence the move to the end below.
            const QSignalBlocker b(_campoEvidencia);
            _campoEvidencia->setPlainText(t);
            _campoEvidencia->moveCursor(QTextCursor::End);
        }
        // The cut comes before the trim: 620 pasted characters leave 500 in the field, and fewer
        // here if those begin or end with spaces.
        _evidencia = t.trimmed();
    });
    coluna->addWidget(_campoEvidencia);
    QLabel* dica =
        texto(tr_(u"Use uma referência de auditoria, sem copiar mensagens nem dados sensíveis."_s));
    dica->setEnabled(false);
    coluna->addWidget(dica);
    _erroEvidencia = erro("atendimento-consentimento-evidencia-erro");
    coluna->addWidget(_erroEvidencia);

    _botao = new QPushButton;
    _botao->setObjectName(u"atendimento-consentimento-registrar"_s);
    _botao->setDefault(true);
    connect(_botao, &QPushButton::clicked, this, &ConsentimentoAtendimento::_confirmar);
    coluna->addWidget(_botao, 0, Qt::AlignLeft);
    coluna->addStretch(1);
    _corpo->addWidget(pagina);

    QLabel* mudou = texto(tr_(u"A conta mudou. Abra novamente."_s), "atendimento-consentimento-conta-mudou");
    mudou->setAlignment(Qt::AlignCenter);
    _corpo->addWidget(mudou);

    if (_porta)
        connect(_porta, &PortaAtendimentoConversa::mudou, this, &ConsentimentoAtendimento::_reconstruir);
    _reconstruir();
}

// The function is tested before the call because calling an empty std::function throws.
bool ConsentimentoAtendimento::atual() const {
    return _porta && _atual && _atual();
}

void ConsentimentoAtendimento::_reconstruir() {
    _corpo->setCurrentIndex(atual() ? 0 : 1);
    // QPushButton reads a single & as a shortcut marker, so it is doubled to show as a character.
    _botao->setText(
        tr_(_consentido ? u"Registrar consentimento"_s : u"Revogar consentimento"_s).replace(u'&', u"&&"_s));
}

bool ConsentimentoAtendimento::_conferir() {
    // Both fields are required only when consent is given.
    bool ok = true;
    for (const auto& [valor, rotulo] :
         {std::pair{_fonte, _erroFonte}, std::pair{_evidencia, _erroEvidencia}}) {
        // With the switch off nothing counts as missing, so revoking also hides messages left by
        // an earlier press. With it on, a source "ficha" and an evidence of spaces alone, trimmed
        // to nothing, show the second message and return false.
        const bool falta = _consentido && valor.isEmpty();
        // The theme's error colour of the moment (the theme may have changed since the page opened).
        rotulo->setStyleSheet(u"color: %1;"_s.arg(tema::css(tema::atual().cores().erro)));
        rotulo->setText(falta ? tr_(u"Preencha os campos obrigatórios."_s) : QString());
        rotulo->setVisible(falta);
        ok = ok && !falta;
    }
    return ok;
}

// _conferir runs first so that its messages are brought up to date even when the port is gone. The
// port is asked again at the press, and on refusal _reconstruir swaps in the notice if it is no
// longer current.
void ConsentimentoAtendimento::_confirmar() {
    if (!_conferir() || !atual()) {
        _reconstruir();
        return;
    }
    // Stored before the signal so that a slot calling resultado() already finds it. When revoking,
    // the source and evidence go as typed and may be empty.
    _resultado = Json{{"contato", json::js(_contato)},
                      {"finalidade", "campanha_whatsapp"},
                      {"fonte", json::js(_fonte)},
                      {"evidencia", json::js(_evidencia)},
                      {"consentido", _consentido}};
    Q_EMIT concluiu(*_resultado);
}
