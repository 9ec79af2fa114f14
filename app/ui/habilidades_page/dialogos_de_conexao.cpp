/*
 * Builds the connection dialogs as coroutines: a caller awaits one and gets back the chosen mode,
 * the typed connection data, a yes or no, or the action picked on a provider sheet. The form and
 * sheet functions write a builder lambda that assembles widgets on a Moldura, then pass it to
 * abrir, which opens the panel and waits for the QVariant given to fechar. An empty result means
 * the user left without choosing. Forms send back a bare true and carry the typed values in a
 * struct shared between the coroutine and the click handler, so the handler must fill it before
 * closing. The disconnect confirmation uses a ready-made question dialog instead.
 */
#include "ui/habilidades_page/dialogos_de_conexao.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/habilidades_page/catalogo_habilidades.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace habilidades_page {

namespace {

// Colours the check icon beside the account of a connected group on the provider sheet.
const QColor kVerde(0xFF16A34A);

// The panel's frame: a title, then `coluna` for the content (scrolling when `rolar`), then the
// row of actions.
struct Moldura {
    // Created without a parent; the builder returns it to the panel, and the other three pointers
    // refer to objects living inside it.
    QWidget* caixa = nullptr;
    QVBoxLayout* coluna = nullptr;
    QHBoxLayout* acoes = nullptr;
    // Stays null for a frame that does not scroll, which is why pronta tests it first.
    QScrollArea* rolagem = nullptr;
    // The scrolling content asks for its own height, up to `maximo`, so a short sheet is not
    // squeezed into a few lines.
    QWidget* pronta(int maximo = 460) const {
        // Call this after the content is in place, since the size hint is read at this moment.
        // With the default limit, content 180 high gives a minimum of 180, while content 900 high
        // gives 460 and scrolls. A frame without scrolling passes through unchanged.
        if (rolagem && rolagem->widget())
            rolagem->setMinimumHeight(std::min(rolagem->widget()->sizeHint().height(), maximo));
        return caixa;
    }
};

// Assembles the shared skeleton of the panels. The caller adds content to `coluna` and buttons to
// `acoes` afterwards; both are already attached to `caixa`, so widgets added to them are parented
// at once.
Moldura moldura(const QString& nome, const QString& titulo, bool rolar) {
    Moldura m;
    m.caixa = new QWidget;
    m.caixa->setObjectName(nome);
    auto* fora = new QVBoxLayout(m.caixa);
    fora->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    fora->setSpacing(tema::espaco::m);
    QLabel* t = componentes::rotulo(titulo, "tituloDeDialogo");
    // mostrarFichaDoProvedor finds the label again by this object name, so the two must change
    // together.
    t->setObjectName(u"titulo"_s);
    t->setWordWrap(true);
    fora->addWidget(t);
    if (rolar) {
        auto* dentro = new QWidget;
        m.coluna = new QVBoxLayout(dentro);
        m.coluna->setContentsMargins(0, 0, tema::espaco::xs, 0);
        m.rolagem = new QScrollArea;
        m.rolagem->setWidgetResizable(true);
        m.rolagem->setFrameShape(QFrame::NoFrame);
        m.rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The inner widget already has its layout here, as QScrollArea requires: a layout added
        // after setWidget would leave the content invisible.
        m.rolagem->setWidget(dentro);
        // The dialog's own surface shows through.
        m.rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
        m.rolagem->viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget turns auto-fill on for the widget it receives, so this has to
        // come after that call or the content would paint an opaque background over the dialog.
        dentro->setAutoFillBackground(false);
        dentro->setAttribute(Qt::WA_TranslucentBackground);
        // The stretch gives spare height to the scrolling area, which keeps the title at the top
        // and the action row at the bottom.
        fora->addWidget(m.rolagem, 1);
    } else {
        m.coluna = new QVBoxLayout;
        fora->addLayout(m.coluna);
    }
    m.coluna->setSpacing(tema::espaco::p);
    m.acoes = new QHBoxLayout;
    m.acoes->setSpacing(tema::espaco::p);
    // The stretch goes in first, so buttons appended later by acao gather at the right edge in the
    // order they are created.
    m.acoes->addStretch(1);
    fora->addLayout(m.acoes);
    return m;
}

// Small wrapped help text. Its colour is taken from the current theme when the label is built.
QLabel* nota(const QString& texto) {
    QLabel* l =
        componentes::textoSimples(texto, tema::Papel::legenda, tema::atual().cores().naSuperficieVariante);
    l->setWordWrap(true);
    return l;
}

// A labelled field; typed credentials never go to the input method's memory.
QLineEdit* campo(QVBoxLayout* coluna, const QString& nome, const QString& rotulo, const QString& dica = {},
                 bool segredo = false, const QString& inicial = {}) {
    // Label and input share a tight inner layout, so the gap between them stays at 2 whatever
    // spacing the outer column uses between fields.
    auto* bloco = new QVBoxLayout;
    bloco->setSpacing(2);
    bloco->addWidget(componentes::rotulo(rotulo, "legenda"));
    auto* e = new QLineEdit(inicial);
    e->setObjectName(nome);
    e->setPlaceholderText(dica);
    if (segredo) {
        e->setEchoMode(QLineEdit::Password);
        // setInputMethodHints replaces the whole set, so all the flags a secret needs are given
        // together. A caller that sets other hints on the returned field drops these.
        e->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData |
                               Qt::ImhNoAutoUppercase);
    } else {
        // Predictions and automatic capitals would alter host names, user names and identifiers,
        // where the exact characters matter.
        e->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    bloco->addWidget(e);
    coluna->addLayout(bloco);
    return e;
}

// A host field and, 92 wide beside it, its port.
std::pair<QLineEdit*, QLineEdit*> servidorEPorta(QVBoxLayout* coluna, const QString& prefixo,
                                                 const QString& rotulo, const QString& dica,
                                                 const QString& porta) {
    // The two halves are filled before they belong to any widget. Qt parents the labels and inputs
    // when the finished row is added to `coluna`, so that last step must not be skipped.
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    auto* esquerda = new QVBoxLayout;
    // The prefix keeps object names distinct when a form has two servers: "email-imap" gives
    // "email-imap-host" and "email-imap-porta", while "email-smtp" gives its own pair.
    QLineEdit* host = campo(esquerda, prefixo + u"-host"_s, rotulo, dica);
    auto* direita = new QVBoxLayout;
    QLineEdit* p = campo(direita, prefixo + u"-porta"_s, idioma::t(u"Porta"_s), {}, false, porta);
    // Replaces the general text hints set by campo with a numeric keyboard. The port is still
    // handled as text and is returned as a QString.
    p->setInputMethodHints(Qt::ImhDigitsOnly);
    p->setFixedWidth(92);
    // The host takes the remaining width because it alone has a stretch factor; the port keeps its
    // fixed size.
    linha->addLayout(esquerda, 1);
    linha->addLayout(direita);
    coluna->addLayout(linha);
    return {host, p};
}

// Pairs a visible text with a stored value. Callers read the value through currentData, so the
// visible text can change without affecting what is sent. The first option becomes the selected
// one, because adding an item to an empty combo box selects it; list order therefore sets the
// default.
QComboBox* escolha(QVBoxLayout* coluna, const QString& nome, const QString& rotulo,
                   const QList<std::pair<QString, QString>>& opcoes) {
    coluna->addWidget(componentes::rotulo(rotulo, "legenda"));
    auto* c = new QComboBox;
    c->setObjectName(nome);
    c->setAccessibleName(rotulo);
    for (const auto& [mostrado, valor] : opcoes)
        c->addItem(mostrado, valor);
    coluna->addWidget(c);
    return c;
}

// Appends a button to the action row under a stable object name. Call order is the order on
// screen, and a null `papel` asks componentes::botao for no particular role.
QPushButton* acao(QHBoxLayout* acoes, const QString& nome, const QString& rotulo,
                  const char* papel = nullptr) {
    QPushButton* b = componentes::botao(rotulo, papel);
    b->setObjectName(nome);
    acoes->addWidget(b);
    return b;
}

// Common entry to the panel for the builders in this file. The parameters are taken by value so
// the coroutine frame owns the builder across the suspension. The result is the QVariant passed to
// fechar, or empty when there is none, which callers read as a cancellation.
QCoro::Task<std::optional<QVariant>> abrir(QWidget* contexto,
                                           std::function<QWidget*(largura::Painel&)> construir,
                                           int larguraMax, int altura = 620) {
    largura::OpcoesDoPainel o;
    o.largura = larguraMax;
    o.altura = altura;
    co_return co_await largura::abrirPainel(contexto, std::move(construir), o);
}

// Reads the typed fields once and empties them, so no copy of a credential stays on screen.
QString tirar(QLineEdit* e) {
    // The text must be copied before clear. A second call on the same field would return an empty
    // string, so take each field once and keep the result.
    const QString t = e->text();
    e->clear();
    return t;
}

} // namespace

// Anything other than exactly "postgresql" gets the MySQL port: "mysql", "mariadb" and an empty
// string all give 3306.
int portaPadraoDoBanco(const QString& engine) {
    return engine == u"postgresql" ? 5432 : 3306;
}

// Returns "coexistencia" or "api" according to the entry clicked, or nullopt after Cancel.
// Clicking an entry closes the panel at once, so there is no separate confirm button.
QCoro::Task<std::optional<QString>> escolherModoDoWhatsapp(QWidget* contexto) {
    std::function<QWidget*(largura::Painel&)> construir = [](largura::Painel& painel) {
        const tema::Cores& c = tema::atual().cores();
        Moldura m = moldura(u"whatsapp-modo"_s, idioma::t(u"Como você usa o WhatsApp Business?"_s), false);
        // QPointer turns null if the panel is destroyed, so a late click finds nothing to close
        // instead of a dangling pointer. The other builders use the same guard.
        QPointer<largura::Painel> p(&painel);
        // Each tuple is the returned value, the icon name, the title and the text. Titles and
        // texts are stored in their source language and translated as the widgets are built.
        const QList<std::tuple<QString, QString, QString, QString>> entradas = {
            {u"coexistencia"_s, u"celular"_s, u"Uso no aplicativo do celular"_s,
             u"Mantenha o mesmo número funcionando no WhatsApp Business e conecte o Lumora pela Coexistência "
             u"oficial da Meta."_s},
            {u"api"_s, u"nuvem"_s, u"Já tenho a API da Meta"_s,
             u"Informe número, Phone Number ID e token permanente da sua própria conta do WhatsApp Business."_s}};
        for (const auto& [valor, icone, titulo, texto] : entradas) {
            // `entradas` disappears when the builder returns, but the click handler lives as long
            // as the entry, so it holds its own copy of the value.
            const QString v = valor;
            auto* entrada = new Tocavel([p, v] {
                if (p) p->fechar(QVariant(v));
            });
            entrada->setObjectName(u"whatsapp-modo-"_s + valor);
            entrada->setCursor(Qt::PointingHandCursor);
            entrada->setAccessibleName(idioma::t(titulo));
            auto* h = new QHBoxLayout(entrada);
            h->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
            h->setSpacing(tema::espaco::m);
            h->addWidget(componentes::iconeFixo(icone, c.primaria, 22), 0, Qt::AlignTop);
            auto* textos = new QVBoxLayout;
            textos->setSpacing(2);
            textos->addWidget(componentes::textoSimples(idioma::t(titulo), tema::Papel::tituloDeLista,
                                                        c.naSuperficie, true));
            QLabel* t = componentes::textoSimples(idioma::t(texto), tema::Papel::subtituloDeLista,
                                                  c.naSuperficieVariante);
            t->setWordWrap(true);
            textos->addWidget(t);
            h->addLayout(textos, 1);
            m.coluna->addWidget(entrada);
        }
        QPushButton* cancelar = acao(m.acoes, u"cancelar"_s, idioma::t(u"Cancelar"_s));
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        return m.caixa;
    };
    const std::optional<QVariant> r = co_await abrir(contexto, std::move(construir), 470, 420);
    // For the first entry, fechar receives the string "coexistencia" and that same string comes
    // out here; Cancel passes no value and ends in nullopt.
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

// Asks for the number, the Phone Number ID and the permanent token. The values do not travel
// through the panel result, which merely says whether the form was submitted.
QCoro::Task<std::optional<DadosDoWhatsapp>> pedirWhatsappApi(QWidget* contexto) {
    // Shared ownership lets the click handler write the struct and the coroutine read it after the
    // panel has closed, whichever of them is released first.
    auto dados = std::make_shared<DadosDoWhatsapp>();
    std::function<QWidget*(largura::Painel&)> construir = [dados](largura::Painel& painel) {
        Moldura m = moldura(u"whatsapp-api"_s, idioma::t(u"Conectar WhatsApp Business"_s), true);
        m.coluna->addWidget(
            nota(idioma::t(u"Estes dados são da SUA conta da Meta. Pegue-os no painel do WhatsApp "
                           u"Business, em Configurações da API."_s)));
        QLineEdit* numero =
            campo(m.coluna, u"whatsapp-numero"_s, idioma::t(u"Seu número"_s), u"+55 11 90000-0000"_s);
        // Overrides the hints from campo so that an on-screen keyboard offers phone characters;
        // the field below does the same for digits.
        numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        QLineEdit* id = campo(m.coluna, u"whatsapp-phone-number-id"_s, u"Phone Number ID"_s);
        id->setInputMethodHints(Qt::ImhDigitsOnly);
        QLineEdit* token = campo(m.coluna, u"whatsapp-token"_s, idioma::t(u"Token permanente"_s), {}, true);
        m.coluna->addStretch(1);
        QPointer<largura::Painel> p(&painel);
        QPushButton* cancelar = acao(m.acoes, u"cancelar"_s, idioma::t(u"Cancelar"_s));
        // The token is emptied before the panel is asked to close, so the secret does not linger
        // in the widget while the panel goes away.
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p, token] {
            token->clear();
            if (p) p->fechar();
        });
        QPushButton* ok = acao(m.acoes, u"conectar"_s, idioma::t(u"Conectar"_s), "preenchido");
        // The braces fill the struct by position: number, identifier, token. Reordering its
        // members means reordering these calls. The fields are read before fechar, since the
        // inputs belong to the panel being closed.
        QObject::connect(ok, &QPushButton::clicked, ok, [p, dados, numero, id, token] {
            *dados = {tirar(numero), tirar(id), tirar(token)};
            if (p) p->fechar(QVariant(true));
        });
        return m.caixa;
    };
    const std::optional<QVariant> r = co_await abrir(contexto, std::move(construir), 520, 440);
    // A submitted form gives true. Both an empty result and a false value count as cancelled, in
    // which case `dados` was never filled.
    if (!r || !r->toBool()) co_return std::nullopt;
    co_return *dados;
}

// There are three outcomes: the user asked for the MCP route, submitted the form, or cancelled.
// The answer carries `abrirMcp` in the first case, `dados` in the second, and neither is assigned
// in the third.
QCoro::Task<RespostaDoBanco> pedirBanco(QWidget* contexto) {
    auto dados = std::make_shared<DadosDoBanco>();
    std::function<QWidget*(largura::Painel&)> construir = [dados](largura::Painel& painel) {
        const tema::Cores& c = tema::atual().cores();
        Moldura m = moldura(u"banco-dialogo"_s, idioma::t(u"Conectar banco externo"_s), true);
        m.coluna->addWidget(nota(idioma::t(u"O Lumora poderá listar tabelas, entender o esquema e analisar "
                                           u"dados. Apenas consultas de leitura "
                                           u"são aceitas e a credencial fica cifrada. Use de preferência um "
                                           u"usuário do banco que também seja "
                                           u"somente leitura."_s)));
        QPointer<largura::Painel> p(&painel);
        // Databases only this computer or a private network reaches go through an MCP server.
        auto* caixa = new QFrame;
        caixa->setObjectName(u"banco-mcp"_s);
        // The selector names the object on purpose: QLabel derives from QFrame, so a plain QFrame
        // rule would also give the labels inside this box the tint and rounded corners. It must
        // match the object name set just before.
        caixa->setStyleSheet(u"QFrame#banco-mcp { background: %1; border-radius: 10px; }"_s.arg(
            tema::css(componentes::comAlfa(c.primaria, 0.08))));
        auto* cv = new QVBoxLayout(caixa);
        cv->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::xs);
        auto* ch = new QHBoxLayout;
        ch->addWidget(componentes::iconeFixo(u"rede"_s, c.primaria, 18), 0, Qt::AlignTop);
        QLabel* t = componentes::textoSimples(
            idioma::t(u"SQLite, localhost, VPN ou intranet: use um MCP no computador ou remote que realmente "
                      u"alcança o banco. A credencial e o arquivo permanecem nesse ambiente."_s),
            tema::Papel::legenda, c.naSuperficie);
        t->setWordWrap(true);
        ch->addWidget(t, 1);
        cv->addLayout(ch);
        QPushButton* mcp = componentes::botao(idioma::t(u"Abrir MCP"_s));
        mcp->setObjectName(u"banco-abrir-mcp"_s);
        mcp->setIcon(recursos::iconeDaInterface(u"hub"_s, c.primaria));
        cv->addWidget(mcp, 0, Qt::AlignRight);
        m.coluna->addWidget(caixa);
        // PostgreSQL is listed first and so starts selected, which agrees with the initial port
        // 5432 below. Changing the first option means changing that port too.
        QComboBox* engine = escolha(
            m.coluna, u"banco-tipo"_s, idioma::t(u"Tipo de banco"_s),
            {{u"PostgreSQL"_s, u"postgresql"_s}, {u"MySQL"_s, u"mysql"_s}, {u"MariaDB"_s, u"mariadb"_s}});
        QLineEdit* rotulo = campo(m.coluna, u"banco-rotulo"_s, idioma::t(u"Nome para reconhecer"_s),
                                  idioma::t(u"Ex.: Loja principal"_s));
        auto [host, porta] = servidorEPorta(m.coluna, u"banco"_s, idioma::t(u"Servidor público"_s),
                                            u"db.exemplo.com.br"_s, u"5432"_s);
        // Choosing another engine overwrites whatever the port field holds: with PostgreSQL and
        // 5432 shown, picking MySQL puts 3306 there. The connection is made after the list is
        // filled, so the initial selection does not trigger it.
        QObject::connect(engine, &QComboBox::currentIndexChanged, porta, [engine, porta] {
            porta->setText(QString::number(portaPadraoDoBanco(engine->currentData().toString())));
        });
        QLineEdit* banco = campo(m.coluna, u"banco-database"_s, idioma::t(u"Banco de dados"_s));
        QLineEdit* usuario = campo(m.coluna, u"banco-usuario"_s, idioma::t(u"Usuário"_s));
        QLineEdit* senha = campo(m.coluna, u"banco-senha"_s, idioma::t(u"Senha"_s), {}, true);
        auto* linhaSsl = new QHBoxLayout;
        auto* textosSsl = new QVBoxLayout;
        textosSsl->setSpacing(0);
        textosSsl->addWidget(componentes::textoSimples(idioma::t(u"Exigir conexão SSL/TLS"_s),
                                                       tema::Papel::corpo, c.naSuperficie));
        textosSsl->addWidget(nota(idioma::t(u"Recomendado para todo banco acessível pela internet."_s)));
        linhaSsl->addLayout(textosSsl, 1);
        auto* ssl = new Interruptor;
        ssl->setObjectName(u"banco-ssl"_s);
        ssl->setCheckable(true);
        // The switch starts on and the warning further down starts hidden. Both are set by hand
        // because the toggled signal is connected later, so the two starting states must be kept
        // in agreement.
        ssl->setChecked(true);
        ssl->setAccessibleName(idioma::t(u"Exigir conexão SSL/TLS"_s));
        linhaSsl->addWidget(ssl);
        m.coluna->addLayout(linhaSsl);
        // Without TLS the password and the rows cross the internet in the clear: say so.
        QLabel* semSsl = componentes::textoSimples(
            idioma::t(u"Sem SSL/TLS, a senha e os dados passam abertos pela internet."_s),
            tema::Papel::legenda, c.erro);
        semSsl->setObjectName(u"banco-sem-ssl"_s);
        semSsl->setWordWrap(true);
        // An explicit hide keeps the label hidden when the panel shows its children; from then on
        // the toggled handler controls it.
        semSsl->hide();
        m.coluna->addWidget(semSsl);
        QObject::connect(ssl, &QAbstractButton::toggled, semSsl,
                         [semSsl](bool ligado) { semSsl->setVisible(!ligado); });
        m.coluna->addStretch(1);
        // Leaves the form for the MCP route. The password is emptied, `dados` stays untouched, and
        // the string "mcp" tells the coroutine which way the user went.
        QObject::connect(mcp, &QPushButton::clicked, mcp, [p, senha] {
            senha->clear();
            if (p) p->fechar(QVariant(u"mcp"_s));
        });
        QPushButton* cancelar = acao(m.acoes, u"cancelar"_s, idioma::t(u"Cancelar"_s));
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p, senha] {
            senha->clear();
            if (p) p->fechar();
        });
        QPushButton* ok = acao(m.acoes, u"banco-conectar"_s, idioma::t(u"Testar e conectar"_s), "preenchido");
        ok->setIcon(recursos::iconeDaInterface(u"link"_s, c.naPrimaria));
        // The capture copies the widget pointers and the shared pointer, not the field contents,
        // so values are read at the moment of the click. Empty fields arrive as empty strings, and
        // the port stays text. All reads come before fechar because the widgets go away with the
        // panel.
        QObject::connect(ok, &QPushButton::clicked, ok, [=] {
            dados->engine = engine->currentData().toString();
            dados->rotulo = tirar(rotulo);
            dados->host = tirar(host);
            dados->porta = tirar(porta);
            dados->database = tirar(banco);
            dados->usuario = tirar(usuario);
            dados->senha = tirar(senha);
            dados->ssl = ssl->isChecked();
            if (p) p->fechar(QVariant(true));
        });
        return m.caixa;
    };
    const std::optional<QVariant> r = co_await abrir(contexto, std::move(construir), 520, 700);
    RespostaDoBanco resposta;
    // The string test must come first. QVariant("mcp") also converts to true, so testing toBool
    // first would treat the MCP choice as a submitted form. In the other direction, QVariant(true)
    // reads as "true" and does not match "mcp".
    if (r && r->toString() == u"mcp")
        resposta.abrirMcp = true;
    else if (r && r->toBool())
        resposta.dados = *dados;
    co_return resposta;
}

// Collects one address and password plus separate IMAP and SMTP servers. It follows the same
// pattern as pedirWhatsappApi: `dados` is filled on submit and returned after the panel reports
// true.
QCoro::Task<std::optional<DadosDoEmail>> pedirEmail(QWidget* contexto) {
    auto dados = std::make_shared<DadosDoEmail>();
    std::function<QWidget*(largura::Painel&)> construir = [dados](largura::Painel& painel) {
        const tema::Cores& c = tema::atual().cores();
        Moldura m = moldura(u"email-dialogo"_s, idioma::t(u"Conectar e-mail privado"_s), true);
        m.coluna->addWidget(
            nota(idioma::t(u"Use os mesmos dados que você colocaria no aplicativo de e-mail do celular. IMAP "
                           u"lê e organiza; SMTP "
                           u"envia. A senha fica cifrada e nunca volta para o aplicativo."_s)));
        QLineEdit* email = campo(m.coluna, u"email-endereco"_s, idioma::t(u"Seu e-mail"_s));
        // This replaces the hints from campo entirely, so the no-prediction flag is repeated to
        // keep it in force.
        email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
        QLineEdit* usuario = campo(m.coluna, u"email-usuario"_s, idioma::t(u"Usuário"_s),
                                   idioma::t(u"Normalmente é o e-mail completo"_s));
        QLineEdit* senha =
            campo(m.coluna, u"email-senha"_s, idioma::t(u"Senha ou senha de aplicativo"_s), {}, true);
        // Both servers share this list, and its first entry is preselected. That fits the initial
        // ports: 993 for IMAP and 465 for SMTP are the standard ports where TLS starts
        // immediately.
        const QList<std::pair<QString, QString>> segurancas = {{u"SSL/TLS"_s, u"ssl"_s},
                                                               {u"STARTTLS"_s, u"starttls"_s}};
        m.coluna->addWidget(
            componentes::textoSimples(u"IMAP"_s, tema::Papel::tituloDeLista, c.naSuperficie, true));
        auto [imapHost, imapPorta] = servidorEPorta(m.coluna, u"email-imap"_s, idioma::t(u"Servidor IMAP"_s),
                                                    u"imap.exemplo.com.br"_s, u"993"_s);
        QComboBox* imapSeg =
            escolha(m.coluna, u"email-imap-seguranca"_s, idioma::t(u"Segurança IMAP"_s), segurancas);
        m.coluna->addWidget(
            componentes::textoSimples(u"SMTP"_s, tema::Papel::tituloDeLista, c.naSuperficie, true));
        auto [smtpHost, smtpPorta] = servidorEPorta(m.coluna, u"email-smtp"_s, idioma::t(u"Servidor SMTP"_s),
                                                    u"smtp.exemplo.com.br"_s, u"465"_s);
        QComboBox* smtpSeg =
            escolha(m.coluna, u"email-smtp-seguranca"_s, idioma::t(u"Segurança SMTP"_s), segurancas);
        m.coluna->addStretch(1);
        QPointer<largura::Painel> p(&painel);
        QPushButton* cancelar = acao(m.acoes, u"cancelar"_s, idioma::t(u"Cancelar"_s));
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p, senha] {
            senha->clear();
            if (p) p->fechar();
        });
        QPushButton* ok = acao(m.acoes, u"email-conectar"_s, idioma::t(u"Conectar"_s), "preenchido");
        // Text fields go through tirar and are left empty, while the combo boxes are read through
        // currentData, giving "ssl" or "starttls" rather than the label on screen.
        QObject::connect(ok, &QPushButton::clicked, ok, [=] {
            dados->email = tirar(email);
            dados->usuario = tirar(usuario);
            dados->senha = tirar(senha);
            dados->imapHost = tirar(imapHost);
            dados->imapPorta = tirar(imapPorta);
            dados->imapSeguranca = imapSeg->currentData().toString();
            dados->smtpHost = tirar(smtpHost);
            dados->smtpPorta = tirar(smtpPorta);
            dados->smtpSeguranca = smtpSeg->currentData().toString();
            if (p) p->fechar(QVariant(true));
        });
        return m.caixa;
    };
    const std::optional<QVariant> r = co_await abrir(contexto, std::move(construir), 520, 720);
    if (!r || !r->toBool()) co_return std::nullopt;
    co_return *dados;
}

// Offers a list of buttons and returns the `valor` of the one pressed. The arguments are taken by
// value and copied into the builder, so the caller's list need not outlive the call. An empty list
// leaves only Cancel, and so nullopt.
QCoro::Task<std::optional<QString>> escolherUma(QWidget* contexto, QString titulo,
                                                QList<OpcaoDaEscolha> opcoes) {
    std::function<QWidget*(largura::Painel&)> construir = [titulo, opcoes](largura::Painel& painel) {
        Moldura m = moldura(u"escolha-da-conexao"_s, titulo, false);
        QPointer<largura::Painel> p(&painel);
        for (const OpcaoDaEscolha& o : opcoes) {
            QPushButton* b = componentes::botao(componentes::textoDeBotao(o.rotulo));
            // The option carries three separate strings: `rotulo` is displayed, `chave` names the
            // widget, and `valor` is what the caller receives.
            b->setObjectName(o.chave);
            // `o` refers into the builder's own list; the handler keeps a copy of the value so it
            // does not depend on that list surviving.
            const QString valor = o.valor;
            QObject::connect(b, &QPushButton::clicked, b, [p, valor] {
                if (p) p->fechar(QVariant(valor));
            });
            m.coluna->addWidget(b);
        }
        QPushButton* cancelar = acao(m.acoes, u"cancelar"_s, idioma::t(u"Cancelar"_s));
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        return m.caixa;
    };
    const std::optional<QVariant> r = co_await abrir(contexto, std::move(construir), 420, 520);
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

// True comes only from the Desconectar button. Cancel yields false, and so does an empty result,
// so closing the question without an answer never disconnects.
QCoro::Task<bool> confirmarDesconexao(QWidget* contexto, QString titulo, QString texto) {
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes;
    botoes.append({idioma::t(u"Cancelar"_s), QVariant(false), u"cancelar"_s});
    botoes.append({idioma::t(u"Desconectar"_s), QVariant(true), u"confirmar-desconectar"_s, true});
    const std::optional<QVariant> r = co_await dialogos_da_gaveta::perguntar(
        contexto, std::move(titulo), std::move(texto), std::move(botoes));
    co_return r && r->toBool();
}

// Shows one provider group with its account, resources and available actions. Toggling a resource
// or opening its details works through callbacks while the sheet stays open; the action buttons
// close it and return which one was pressed.
QCoro::Task<AcaoDaFicha> mostrarFichaDoProvedor(QWidget* contexto, FichaDoProvedor ficha) {
    // Whether the group is connected is taken once, as the sheet opens.
    const bool conectado = ficha.grupo.conectado();
    std::function<QWidget*(largura::Painel&)> construir = [ficha, conectado](largura::Painel& painel) {
        const tema::Cores& c = tema::atual().cores();
        // Refers to the copy of `ficha` held by the builder. The handlers below copy the item or
        // callback they need instead of keeping this reference, because they run after the builder
        // has returned.
        const GrupoDeConexao& g = ficha.grupo;
        Moldura m = moldura(u"ficha-do-provedor"_s, g.nome, true);
        // Forces the group name to be shown literally, since QLabel would otherwise render text
        // that looks like markup. The lookup depends on the object name given in moldura.
        m.caixa->findChild<QLabel*>(u"titulo"_s)->setTextFormat(Qt::PlainText);
        auto* conta = new QHBoxLayout;
        conta->addWidget(conectado ? componentes::iconeFixo(u"check"_s, kVerde, 18)
                                   : componentes::iconeFixo(u"globoRiscado"_s, c.naSuperficieVariante, 18));
        QLabel* textoConta =
            componentes::textoSimples(g.conta.isEmpty() ? idioma::t(u"Nenhuma conta conectada"_s) : g.conta,
                                      tema::Papel::corpo, c.naSuperficie);
        textoConta->setObjectName(u"ficha-conta"_s);
        conta->addWidget(textoConta, 1);
        m.coluna->addLayout(conta);
        // Upper-casing comes after translation, so the lookup uses the sentence as written and the
        // capitals apply to the translated text.
        QLabel* cabeca = componentes::textoSimples(idioma::t(u"Recursos desta conexão"_s).toUpper(),
                                                   tema::Papel::legenda, c.naSuperficieVariante, true);
        QFont f = cabeca->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        cabeca->setFont(f);
        m.coluna->addWidget(cabeca);
        QPointer<largura::Painel> p(&painel);
        for (const Json& item : g.itens) {
            const QString id = textoDe(item, "id");
            auto abrirDetalhes = ficha.abrirHabilidade;
            QWidget* janela = m.caixa;
            // The details open with this sheet's box as their window argument, and the sheet
            // itself is not closed. A missing callback makes the click do nothing.
            auto* entrada = new Tocavel([abrirDetalhes, janela, item] {
                if (abrirDetalhes) abrirDetalhes(janela, item);
            });
            entrada->setObjectName(u"ficha-recurso-"_s + id);
            entrada->setCursor(Qt::PointingHandCursor);
            auto* h = new QHBoxLayout(entrada);
            h->setContentsMargins(tema::espaco::xs, tema::espaco::xs, tema::espaco::xs, tema::espaco::xs);
            h->addWidget(componentes::iconeFixo(iconeDaHabilidade(id), c.primaria, 20), 0, Qt::AlignTop);
            auto* textos = new QVBoxLayout;
            textos->setSpacing(0);
            textos->addWidget(
                componentes::textoSimples(textoDe(item, "nome"), tema::Papel::tituloDeLista, c.naSuperficie));
            if (const QString d = textoDe(item, "descricao"); !d.isEmpty()) {
                QLabel* dl =
                    componentes::textoSimples(d, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
                dl->setWordWrap(true);
                // Caps the description at about two lines: with a line spacing of 16 the limit is
                // 34. Longer text is cut at that height.
                dl->setMaximumHeight(dl->fontMetrics().lineSpacing() * 2 + 2);
                textos->addWidget(dl);
            }
            h->addLayout(textos, 1);
            // A resource that is not available gets no switch, yet its row remains and still opens
            // the details.
            if (sim(item, "disponivel")) {
                auto* chave = new Interruptor;
                chave->setObjectName(u"ficha-chave-"_s + id);
                chave->setCheckable(true);
                chave->setChecked(sim(item, "ligada"));
                // Without permission to toggle, the switch still shows the current state but
                // cannot be operated.
                chave->setEnabled(ficha.podeAlternar);
                chave->setAccessibleName(textoDe(item, "nome"));
                auto alternar = ficha.alternar;
                // Uses clicked rather than toggled, so the callback runs on a user action and not
                // when code calls setChecked. It receives the item as it was when the sheet
                // opened, together with the newly requested state.
                QObject::connect(chave, &QAbstractButton::clicked, chave, [alternar, item](bool ligar) {
                    if (alternar) alternar(item, ligar);
                });
                h->addWidget(chave);
            }
            m.coluna->addWidget(entrada);
        }
        m.coluna->addStretch(1);
        // The outer lambda captures by reference and is called only while the builder runs. The
        // click handler inside it outlives that, so it copies the pointer and the action.
        const auto botaoDeAcao = [&](const QString& nome, const QString& rotulo, const QString& icone,
                                     AcaoDaFicha a, const char* papel) {
            QPushButton* b = acao(m.acoes, nome, rotulo, papel);
            // strcmp must not receive null, and most calls pass no role, so null is replaced by an
            // empty string. The "perigo" role gets the error colour; the others get the primary
            // one.
            b->setIcon(recursos::iconeDaInterface(
                icone, std::strcmp(papel ? papel : "", "perigo") == 0 ? c.erro : c.primaria));
            // While a connection is in progress the action buttons are disabled; the close button
            // is created separately and stays usable.
            b->setEnabled(!ficha.conectando);
            // The action crosses the panel as an int inside the QVariant and is cast back to
            // AcaoDaFicha at the end of this function.
            QObject::connect(b, &QPushButton::clicked, b, [p, a] {
                if (p) p->fechar(QVariant(int(a)));
            });
        };
        // Offered when the group is not connected, is marked as needing a connection and is of a
        // kind that conectavel accepts. The label also depends on whether a connection is already
        // under way.
        if (!conectado && g.faltaConectar && conectavel(g.nome))
            botaoDeAcao(u"ficha-conectar"_s, idioma::t(rotuloConectar(g.nome, ficha.conectando)), u"link"_s,
                        AcaoDaFicha::conectar, nullptr);
        // This test and the next compare the group name exactly, so at most one of the two
        // "connect another" buttons appears. Renaming a group would silently remove its button.
        if (conectado && g.nome == u"Meta" && ficha.whatsappPodeMais)
            botaoDeAcao(u"conectar-outro-whatsapp"_s, idioma::t(u"Conectar outro número"_s), u"adicionar"_s,
                        AcaoDaFicha::outroNumero, nullptr);
        if (conectado && g.nome == u"Facebook e Instagram" && ficha.metaPodeMais)
            botaoDeAcao(u"conectar-outra-pagina-meta"_s, idioma::t(u"Conectar outra Página"_s),
                        u"adicionar"_s, AcaoDaFicha::outraPagina, nullptr);
        if (conectado)
            botaoDeAcao(u"ficha-desconectar"_s, idioma::t(rotuloDesconectar(g.nome)), u"globoRiscado"_s,
                        AcaoDaFicha::desconectar, "perigo");
        QPushButton* fechar = acao(m.acoes, u"ficha-fechar"_s, idioma::t(u"Fechar"_s));
        QObject::connect(fechar, &QPushButton::clicked, fechar, [p] {
            if (p) p->fechar();
        });
        // Called last so that the measured height includes all the rows. Its limit here is 420:
        // content 300 high asks for 300, content 900 high asks for 420 and scrolls.
        return m.pronta(420);
    };
    const std::optional<QVariant> r = co_await abrir(contexto, std::move(construir), 520, 620);
    // Fechar closes without a value, which becomes `nada`, so callers receive an action in every
    // case and need no optional.
    co_return r ? AcaoDaFicha(r->toInt()) : AcaoDaFicha::nada;
}

} // namespace habilidades_page
