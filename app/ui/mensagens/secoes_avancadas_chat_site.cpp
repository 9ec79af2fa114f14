/*
 * Edits a site chat's advanced settings in six folding sections, working on the JSON record in
 * _avancado. A switch or drop-down writes its value there and calls _mudou(), which rebuilds the
 * sections and tells the owner; text boxes skip the rebuild, which would take the box away from
 * the person typing. Silent hours and page lists are held in members and reach a record through
 * dobrar(), so it has to run before that record is used. Sectors, form fields and webhooks come
 * from dialogs: a coroutine opens a panel, parses the JSON text it closes with and updates the
 * record.
 */
#include "ui/mensagens/secoes_avancadas_chat_site.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/registros_mensagens.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/editor_chat_site.h"
#include "ui/mensagens/pecas_chat_site.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace pecas_chat_site;
using registros_mensagens::textoDe;
using registros_mensagens::verdade;

namespace secoes_chat_site {

// Pairs the key stored in the record with its Portuguese label, which the caller passes through
// idioma::t(). The list is built once and lives for the rest of the program, so the returned
// reference may be kept. Its order is the order of the checkboxes in the webhook dialog.
const QList<std::pair<QString, QString>>& eventosDoWebhook() {
    static const QList<std::pair<QString, QString>> eventos{{u"conversa_iniciada"_s, u"Conversa iniciada"_s},
                                                            {u"mensagem"_s, u"Mensagem"_s},
                                                            {u"passou_humano"_s, u"Passou para pessoa"_s},
                                                            {u"encerrada"_s, u"Conversa encerrada"_s},
                                                            {u"avaliacao"_s, u"Avaliação"_s},
                                                            {u"lead_capturado"_s, u"Lead capturado"_s}};
    return eventos;
}

// anchoredPattern() makes the whole text match; without it "campo 1" would pass because a part of
// it fits. "campo_1" is accepted, while an empty text, an accented letter or a 41st character is
// refused.
bool identificadorValido(const QString& id) {
    static const QRegularExpression forma(QRegularExpression::anchoredPattern(u"[a-zA-Z0-9_-]{1,40}"_s));
    return forma.match(id).hasMatch();
}

// Strict mode refuses malformed text instead of repairing it. The scheme has to be https in either
// letter case, and the host must be present, because a text with just a scheme can still count as
// a valid URL.
bool enderecoDeWebhookValido(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && u.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 && !u.host().isEmpty();
}

QString enderecoDoGuia() {
    return u"https://lumora.app/wiki/chat-do-site/#login-integrado"_s;
}

} // namespace secoes_chat_site

namespace {

using Tabela = QList<std::pair<QString, QString>>;

// A missing key or a value that is not an array gives an empty list. Elements that are not text
// are converted to their text form and not dropped, so the number of entries is kept.
QStringList textosDe(const Json& o, const char* chave) {
    QStringList r;
    if (const Json* l = json::campo(o, chave); l && l->is_array())
        for (const Json& item : *l)
            r << json::formaDeTexto(item);
    return r;
}

const Tabela& modosDoSetor() {
    static const Tabela t{{u"ia"_s, u"Só IA"_s},
                          {u"humanos"_s, u"Só pessoas"_s},
                          {u"misto"_s, u"IA primeiro, depois pessoas"_s}};
    return t;
}

// An unknown or empty mode gets the label of "misto". For an empty one that is also what
// _departamento() starts from, so the row and the dialog agree.
QString rotuloDoModo(const QString& modo) {
    for (const auto& [chave, rotulo] : modosDoSetor())
        if (chave == modo) return idioma::t(rotulo);
    return idioma::t(u"IA primeiro, depois pessoas"_s);
}

QString ligado(bool sim) {
    return sim ? idioma::t(u"Ligado"_s) : idioma::t(u"Desligado"_s);
}

// The group `chave` of the record as an object, made one when it is not.
Json& grupo(Json& avancado, const char* chave) {
    // operator[] adds a null entry for a missing key, and the next line turns it, or a value of
    // another type, into an empty object. Reading through this function can thus change the
    // record. The reference points into the record, so the handlers below call grupo() again when
    // they run instead of keeping one that a later change could leave dangling.
    Json& g = avancado[chave];
    if (!g.is_object()) g = Json::object();
    return g;
}

// The counterpart of grupo() for arrays: a missing or mistyped list is replaced by an empty one,
// inside the record.
Json& lista(Json& o, const char* chave) {
    Json& l = o[chave];
    if (!l.is_array()) l = Json::array();
    return l;
}

// A labelled drop-down over a key → label table; a value outside the table shows the first
// option and stays in the record until the person picks one.
QComboBox* opcoes(QVBoxLayout* v, const QString& titulo, const QString& atual, const Tabela& tabela,
                  std::function<void(QString)> aoMudar, const QString& chave = {}) {
    // Dialogs pass an empty title, and then no heading is added.
    if (!titulo.isEmpty()) {
        QLabel* r = componentes::rotulo(titulo, "secundario");
        r->setTextFormat(Qt::PlainText);
        v->addWidget(r);
    }
    auto* combo = new QComboBox;
    if (!chave.isEmpty()) combo->setObjectName(chave);
    combo->setAccessibleName(titulo);
    int indice = 0;
    for (int i = 0; i < tabela.size(); ++i) {
        combo->addItem(tabela[i].second, tabela[i].first);
        if (tabela[i].first == atual) indice = i;
    }
    combo->setCurrentIndex(indice);
    // activated reports a person's choice and stays silent for setCurrentIndex() above. With a
    // signal that also fires for the latter, building a section would call aoMudar and rebuild the
    // sections while they are being built. The callback gets the key and not the label.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, aoMudar = std::move(aoMudar)](int i) {
        aoMudar(combo->itemData(i).toString());
    });
    v->addWidget(combo);
    return combo;
}

// Translates the labels and leaves the keys alone, since the keys are what the record stores.
// opcoes() shows labels as given, so a fixed table goes through here first, while the sector list,
// made of names from the record, does not.
Tabela traduzida(const Tabela& t) {
    Tabela r;
    for (const auto& [chave, rotulo] : t)
        r.append({chave, idioma::t(rotulo)});
    return r;
}

QPushButton* botaoComIcone(const QString& texto, const QString& icone, const QString& nome) {
    QPushButton* b = componentes::botao(componentes::textoDeBotao(texto));
    b->setObjectName(nome);
    b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().primaria));
    return b;
}

void aEsquerda(QVBoxLayout* v, QWidget* w) {
    auto* linha = new QHBoxLayout;
    linha->addWidget(w);
    linha->addStretch();
    v->addLayout(linha);
}

// A row that a press anywhere outside its buttons opens, when it has something to open.
class LinhaDaLista : public QFrame {
public:
    std::function<void()> aoTocar;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        QFrame::mouseReleaseEvent(e);
        // Fires on release and only inside the row, so a press can be cancelled by dragging away.
        // The labels let mouse events through to the row, while the buttons keep theirs, so
        // removing an entry does not open it as well.
        if (aoTocar && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) aoTocar();
    }
};

// A row of a list: a title over a line, and a remove button.
QWidget* linhaDaLista(const QString& nome, const QString& titulo, const QString& linha, QToolButton*& remover,
                      std::function<void()> aoTocar = {}) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new LinhaDaLista;
    // Tested before the next line moves aoTocar away, as a moved-from function may be empty.
    if (aoTocar) w->setCursor(Qt::PointingHandCursor);
    w->aoTocar = std::move(aoTocar);
    w->setObjectName(nome);
    w->setProperty("papel", u"cartao"_s);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie);
    t->setWordWrap(true);
    textos->addWidget(t);
    QLabel* l = componentes::textoSimples(linha, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    l->setWordWrap(true);
    textos->addWidget(l);
    h->addLayout(textos, 1);
    remover = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Remover"_s));
    remover->setObjectName(nome + u"-remover"_s);
    h->addWidget(remover, 0, Qt::AlignVCenter);
    return w;
}

// The frame of a dialog with fields: its title, a column for the fields, and the buttons
// "Cancelar" and the confirming one (which does nothing while its entry is not valid).
struct Dialogo {
    QWidget* raiz = nullptr;
    QVBoxLayout* campos = nullptr;
    QPushButton* confirmar = nullptr;
};

// Builds the frame and connects Cancelar, which closes the panel without passing a value.
// confirmar is left unconnected: the caller checks its fields and closes the panel with the entry
// as JSON text. The root has no parent here; the caller returns it to the panel.
Dialogo dialogo(largura::Painel& painel, const QString& nome, const QString& titulo,
                const QString& confirmar) {
    Dialogo d;
    d.raiz = new QWidget;
    d.raiz->setObjectName(nome);
    auto* v = new QVBoxLayout(d.raiz);
    v->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    v->setSpacing(tema::espaco::m);
    QLabel* t = componentes::rotulo(titulo, "tituloDeDialogo");
    t->setTextFormat(Qt::PlainText);
    v->addWidget(t);
    d.campos = new QVBoxLayout;
    d.campos->setSpacing(tema::espaco::p);
    v->addLayout(d.campos);
    v->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(nome + u"-cancelar"_s);
    QPointer<largura::Painel> p(&painel);
    QObject::connect(cancelar, &QPushButton::clicked, d.raiz, [p] {
        if (p) p->fechar();
    });
    botoes->addWidget(cancelar);
    d.confirmar = componentes::botao(confirmar, "preenchido");
    d.confirmar->setObjectName(nome + u"-confirmar"_s);
    botoes->addWidget(d.confirmar);
    v->addLayout(botoes);
    return d;
}

// Turns what a panel closed with back into JSON. No value at all gives nullopt, and callers also
// test for an object before using the result, which covers a text that parsed to something else.
std::optional<Json> resultado(const std::optional<QVariant>& v) {
    if (!v) return std::nullopt;
    return json::tentarLer(v->toString());
}

} // namespace

SecoesAvancadasDoChat::SecoesAvancadasDoChat(Json& avancado, ServicosDasSecoes servicos, QWidget* pai)
    : QWidget(pai), _avancado(avancado), _servicos(std::move(servicos)) {
    setObjectName(u"chat-site-avancado"_s);
    const Json& prechat = grupo(_avancado, "prechat");
    _consentimento = textoDe(prechat, "consentimento_texto");
    const Json& silencio = grupo(grupo(_avancado, "notificacoes"), "silencio");
    // The defaults fill the text boxes when the record has no hours. They stay in the members and
    // are written to a record by dobrar().
    _silencioInicio = textoDe(silencio, "inicio").isEmpty() ? u"22:00"_s : textoDe(silencio, "inicio");
    _silencioFim = textoDe(silencio, "fim").isEmpty() ? u"08:00"_s : textoDe(silencio, "fim");
    const Json& paginas = grupo(_avancado, "paginas");
    _paginasPermitidas = textosDe(paginas, "permitidas").join(u'\n');
    _paginasBloqueadas = textosDe(paginas, "bloqueadas").join(u'\n');
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(tema::espaco::p);
    _redesenhar();
}

// Copies the texts kept in members into the record given, which need not be _avancado; the widget
// itself is untouched. The lists are replaced as a whole, so an emptied box clears its list, and
// an empty allowed list means all pages, as the note in section 5 tells the person.
void SecoesAvancadasDoChat::dobrar(Json& avancado, const QString& fuso) const {
    grupo(avancado, "prechat")["consentimento_texto"] = json::js(_consentimento.trimmed());
    Json& silencio = grupo(grupo(avancado, "notificacoes"), "silencio");
    silencio["inicio"] = json::js(_silencioInicio.trimmed());
    silencio["fim"] = json::js(_silencioFim.trimmed());
    // The time zone is not edited in these sections, so the caller hands in the current one.
    silencio["fuso"] = json::js(fuso.trimmed());
    Json& paginas = grupo(avancado, "paginas");
    Json permitidas = Json::array();
    for (const QString& l : EditorDoChatDoSite::_linhas(_paginasPermitidas))
        permitidas.push_back(json::js(l));
    Json bloqueadas = Json::array();
    for (const QString& l : EditorDoChatDoSite::_linhas(_paginasBloqueadas))
        bloqueadas.push_back(json::js(l));
    paginas["permitidas"] = std::move(permitidas);
    paginas["bloqueadas"] = std::move(bloqueadas);
}

void SecoesAvancadasDoChat::_mudou() {
    // The rebuild makes dependent fields appear or vanish, such as the hours that show while the
    // silent period is on. The owner is told last, when the sections already match the record. An
    // unset callback is tested because calling an empty std::function throws.
    _redesenhar();
    if (_servicos.mudou) _servicos.mudou();
}

// Adds a folding card to the column and returns its empty content widget for the caller to fill. n
// identifies the section in _abertas and in the object names, so it must be unique and the same in
// successive rebuilds, or the wrong section would open.
QWidget* SecoesAvancadasDoChat::_secao(int n, const QString& titulo, const QString& icone,
                                       const QString& resumo) {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new QFrame;
    caixa->setObjectName(u"chat-site-secao-"_s + QString::number(n));
    caixa->setProperty("papel", u"cartao"_s);
    auto* v = new QVBoxLayout(caixa);
    v->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    v->setSpacing(tema::espaco::p);
    auto* cabeca = new QPushButton;
    cabeca->setObjectName(u"chat-site-secao-"_s + QString::number(n) + u"-abrir"_s);
    cabeca->setFlat(true);
    cabeca->setCursor(Qt::PointingHandCursor);
    cabeca->setAccessibleName(titulo);
    cabeca->setStyleSheet(
        u"QPushButton { border: none; padding: 0; background: transparent; text-align: left; }"_s);
    auto* h = new QHBoxLayout(cabeca);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    QLabel* i = componentes::iconeFixo(icone, c.primaria, 20);
    // The icon, the texts and the arrow lie on top of the button, so they let the mouse through
    // and a press on them still counts as a press on the header.
    i->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(i);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    textos->addWidget(t);
    if (!resumo.isEmpty()) {
        QLabel* r = componentes::textoSimples(resumo, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        r->setObjectName(caixa->objectName() + u"-resumo"_s);
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(r);
    }
    h->addLayout(textos, 1);
    const bool aberta = _abertas.contains(n);
    QLabel* seta =
        componentes::iconeFixo(aberta ? u"chevronBaixo"_s : u"chevronDireita"_s, c.naSuperficieVariante, 18);
    seta->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(seta);
    // A button computes its size from its own text and icon and ignores a layout placed inside it,
    // so without this the header could be too low for its contents. It has to follow the last
    // addition to h, as the hint covers what h holds.
    cabeca->setMinimumHeight(h->sizeHint().height());
    v->addWidget(cabeca);
    auto* conteudo = new QWidget;
    conteudo->setObjectName(caixa->objectName() + u"-conteudo"_s);
    auto* cv = new QVBoxLayout(conteudo);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(tema::espaco::p);
    conteudo->setVisible(aberta);
    v->addWidget(conteudo);
    // Folding changes this card in place, with no rebuild and no call to the owner, since it does
    // not touch the record. _abertas remembers the state, which the next rebuild reads to keep the
    // section open.
    connect(cabeca, &QPushButton::clicked, this, [this, n, conteudo, seta] {
        const bool abrir = !conteudo->isVisible();
        if (abrir)
            _abertas.insert(n);
        else
            _abertas.remove(n);
        conteudo->setVisible(abrir);
        seta->setPixmap(recursos::iconeDaInterface(abrir ? u"chevronBaixo"_s : u"chevronDireita"_s,
                                                   tema::atual().cores().naSuperficieVariante)
                            .pixmap(18, 18));
    });
    _coluna->addWidget(caixa);
    return conteudo;
}

// Empties the column and builds the six sections anew from the record. The content is built for
// folded sections too and is merely hidden. Sections 1 and 3 get an on or off summary; the others
// pass an empty one, for which no line is added.
void SecoesAvancadasDoChat::_redesenhar() {
    componentes::esvaziar(_coluna);
    const auto col = [](QWidget* w) { return qobject_cast<QVBoxLayout*>(w->layout()); };
    _preChat(col(_secao(1, idioma::t(u"Formulário pré-chat"_s), u"documento"_s,
                        ligado(verdade(grupo(_avancado, "prechat"), "ligado")))));
    _notificacoes(col(_secao(2, idioma::t(u"Notificações do chat"_s), u"aviso"_s, {})));
    _identidade(col(_secao(3, idioma::t(u"Login integrado do site"_s), u"cadeado"_s,
                           ligado(verdade(grupo(_avancado, "identidade"), "ligado")))));
    _setores(col(_secao(4, idioma::t(u"Setores e roteamento"_s), u"grupo"_s, {})));
    _paginas(col(_secao(5, idioma::t(u"Páginas e disponibilidade"_s), u"globo"_s, {})));
    _webhooks(col(_secao(6, idioma::t(u"Webhooks e API"_s), u"link"_s, {})));
}

// ---- Section 1

void SecoesAvancadasDoChat::_preChat(QVBoxLayout* v) {
    Json& prechat = grupo(_avancado, "prechat");
    // The switch receives its state as it is made and is connected afterwards, so showing the
    // stored value does not count as a change.
    connect(interruptor(v, u"chat-site-prechat-ligado"_s,
                        idioma::t(u"Pedir dados antes da primeira mensagem"_s), verdade(prechat, "ligado")),
            &QAbstractButton::toggled, this, [this](bool sim) {
                grupo(_avancado, "prechat")["ligado"] = sim;
                _mudou();
            });
    for (const QString& campo : {u"nome"_s, u"email"_s, u"telefone"_s})
        _campoPadrao(v, campo);
    connect(interruptor(v, u"chat-site-prechat-consentimento"_s, idioma::t(u"Consentimento obrigatório"_s),
                        verdade(prechat, "consentimento_obrigatorio")),
            &QAbstractButton::toggled, this, [this](bool sim) {
                grupo(_avancado, "prechat")["consentimento_obrigatorio"] = sim;
                _mudou();
            });
    QPlainTextEdit* consentimento =
        caixaLonga(v, u"chat-site-consentimento"_s, idioma::t(u"Texto do consentimento LGPD/GDPR"_s),
                   _consentimento, 1, 4, 0);
    // The member keeps the text as typed while the record gets it trimmed, so a space at the end
    // survives a rebuild. The owner is told directly and not through _mudou(), whose rebuild would
    // remove this box in the middle of typing.
    connect(consentimento, &QPlainTextEdit::textChanged, this, [this, consentimento] {
        _consentimento = consentimento->toPlainText();
        grupo(_avancado, "prechat")["consentimento_texto"] = json::js(_consentimento.trimmed());
        if (_servicos.mudou) _servicos.mudou();
    });
    // A copy, so the loop does not depend on the record staying unchanged; the handlers find their
    // entry again by its id when they run.
    const Json campos = lista(prechat, "campos");
    for (const Json& campo : campos) {
        if (!campo.is_object()) continue;
        const QString id = textoDe(campo, "id");
        const bool lista_ = textoDe(campo, "tipo") == u"select";
        QToolButton* remover = nullptr;
        QWidget* linha = linhaDaLista(
            u"chat-site-campo-"_s + id, textoDe(campo, "rotulo"),
            id + u" · "_s + (lista_ ? idioma::t(u"Lista de opções"_s) : idioma::t(u"Texto"_s)), remover);
        auto* h = qobject_cast<QHBoxLayout*>(linha->layout());
        h->insertWidget(0, componentes::iconeFixo(lista_ ? u"fila"_s : u"editar"_s,
                                                  tema::atual().cores().naSuperficieVariante, 18));
        auto* obrigatorio = new QPushButton(idioma::t(u"Obrigatório"_s));
        obrigatorio->setObjectName(u"chat-site-campo-"_s + id + u"-obrigatorio"_s);
        obrigatorio->setCheckable(true);
        obrigatorio->setChecked(verdade(campo, "obrigatorio"));
        obrigatorio->setStyleSheet(estiloDoChip());
        // The row now holds icon, texts and remove button, so count() is 3 and index 2 puts the
        // chip just before the remove button.
        h->insertWidget(h->count() - 1, obrigatorio);
        connect(obrigatorio, &QPushButton::toggled, this, [this, id](bool sim) {
            for (Json& c : lista(grupo(_avancado, "prechat"), "campos"))
                if (c.is_object() && textoDe(c, "id") == id) c["obrigatorio"] = sim;
            _mudou();
        });
        connect(remover, &QToolButton::clicked, this, [this, id] {
            Json& l = lista(grupo(_avancado, "prechat"), "campos");
            // Builds the list anew without the entries of this id. The others keep their order,
            // and elements that are not objects are kept although they have no row.
            Json resto = Json::array();
            for (const Json& c : l)
                if (!(c.is_object() && textoDe(c, "id") == id)) resto.push_back(c);
            l = std::move(resto);
            _mudou();
        });
        v->addWidget(linha);
    }
    QPushButton* novo =
        botaoComIcone(idioma::t(u"Campo personalizado"_s), u"adicionar"_s, u"chat-site-campo-novo"_s);
    connect(novo, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_campoPersonalizado(), u"[mensagens] "_s); });
    aEsquerda(v, novo);
}

// Draws the card of one built-in field. The record's keys come from campo: for "email" they are
// "email", "email_obrigatorio" and "email" under "rotulos". The name has no switch and counts as
// requested whatever the record says, so its card always offers the required switch and the label
// box.
void SecoesAvancadasDoChat::_campoPadrao(QVBoxLayout* v, const QString& campo) {
    const tema::Cores& c = tema::atual().cores();
    Json& prechat = grupo(_avancado, "prechat");
    Json& rotulos = grupo(prechat, "rotulos");
    const std::string k = campo.toStdString();
    const bool nome = campo == u"nome";
    const bool pedido = nome || verdade(prechat, k.c_str());
    static const QHash<QString, QString> padroes{
        {u"nome"_s, u"Nome"_s}, {u"email"_s, u"E-mail"_s}, {u"telefone"_s, u"Telefone"_s}};
    auto* cartao = new QFrame;
    cartao->setObjectName(u"chat-site-prechat-"_s + campo);
    cartao->setProperty("pedido", pedido);
    cartao->setStyleSheet(u"QFrame#%1 { border: 1px solid %2; border-radius: 10px; }"_s.arg(
        cartao->objectName(), tema::css(pedido ? c.primaria : c.contornoVariante)));
    auto* cv = new QVBoxLayout(cartao);
    cv->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    cv->setSpacing(tema::espaco::xs);
    if (nome) {
        cv->addWidget(
            componentes::textoSimples(idioma::t(u"Nome"_s), tema::Papel::tituloDeLista, c.naSuperficie));
        cv->addWidget(nota(idioma::t(u"Sempre aparece quando o formulário está ligado."_s)));
    } else {
        const QString texto = campo == u"email" ? u"Pedir e-mail"_s : u"Pedir telefone"_s;
        connect(interruptor(cv, u"chat-site-pedir-"_s + campo, idioma::t(texto), pedido),
                &QAbstractButton::toggled, this, [this, k](bool sim) {
                    Json& p = grupo(_avancado, "prechat");
                    p[k] = sim;
                    // A field that is no longer asked for must not stay required: its required
                    // switch disappears with the rebuild, and the person could not turn it off.
                    if (!sim) p[k + "_obrigatorio"] = false;
                    _mudou();
                });
    }
    if (pedido) {
        const std::string obrig = k + "_obrigatorio";
        const QString texto = nome
                                  ? u"Nome obrigatório"_s
                                  : (campo == u"email" ? u"E-mail obrigatório"_s : u"Telefone obrigatório"_s);
        connect(interruptor(cv, u"chat-site-obrigatorio-"_s + campo, idioma::t(texto),
                            verdade(prechat, obrig.c_str())),
                &QAbstractButton::toggled, this, [this, obrig](bool sim) {
                    grupo(_avancado, "prechat")[obrig] = sim;
                    _mudou();
                });
        QLineEdit* rotulo = caixa(cv, u"chat-site-rotulo-"_s + campo, idioma::t(u"Nome do campo no site"_s),
                                  textoDe(rotulos, k.c_str()), 40, idioma::t(padroes.value(campo)));
        cv->addWidget(nota(idioma::t(u"Vazio = o nome padrão no idioma do visitante."_s)));
        // An emptied box stores an empty label, which stands for the default name. No rebuild
        // here, so the box keeps the cursor.
        connect(rotulo, &QLineEdit::textChanged, this, [this, k](const QString& t) {
            grupo(grupo(_avancado, "prechat"), "rotulos")[k] = json::js(t.trimmed());
            if (_servicos.mudou) _servicos.mudou();
        });
    }
    v->addWidget(cartao);
}

// ---- Section 2

void SecoesAvancadasDoChat::_notificacoes(QVBoxLayout* v) {
    Json& notificacoes = grupo(_avancado, "notificacoes");
    Json& silencio = grupo(notificacoes, "silencio");
    v->addWidget(
        nota(idioma::t(u"Por padrão, a IA atende sem interromper você. Só a passagem para uma pessoa avisa. "
                       u"Cada membro pode escolher suas próprias notificações no cartão do chat."_s)));
    opcoes(
        v, idioma::t(u"Quando notificar"_s), textoDe(notificacoes, "modo"),
        traduzida({{u"humano"_s, u"Só quando precisa de pessoa"_s},
                   {u"tudo"_s, u"Todas as mensagens"_s},
                   {u"nada"_s, u"Não notificar"_s}}),
        [this](QString m) {
            grupo(_avancado, "notificacoes")["modo"] = json::js(m);
            _mudou();
        },
        u"chat-site-notificacoes"_s);
    const bool ligado_ = verdade(silencio, "ligado");
    connect(interruptor(v, u"chat-site-silencio"_s, idioma::t(u"Horário silencioso"_s), ligado_),
            &QAbstractButton::toggled, this, [this](bool sim) {
                grupo(grupo(_avancado, "notificacoes"), "silencio")["ligado"] = sim;
                _mudou();
            });
    // With the silent period off the hours and days are not built, but their values stay: the
    // hours in the members, the days in the record.
    if (!ligado_) return;
    auto* horas = new QHBoxLayout;
    auto* a = new QVBoxLayout;
    auto* b = new QVBoxLayout;
    QLineEdit* inicio =
        caixa(a, u"chat-site-silencio-inicio"_s, idioma::t(u"Silêncio começa (HH:MM)"_s), _silencioInicio);
    QLineEdit* fim =
        caixa(b, u"chat-site-silencio-fim"_s, idioma::t(u"Silêncio termina (HH:MM)"_s), _silencioFim);
    connect(inicio, &QLineEdit::textChanged, this, [this](const QString& t) { _silencioInicio = t; });
    connect(fim, &QLineEdit::textChanged, this, [this](const QString& t) { _silencioFim = t; });
    horas->addLayout(a);
    horas->addLayout(b);
    v->addLayout(horas);
    v->addWidget(nota(idioma::t(u"Usa o fuso horário e os dias selecionados abaixo."_s)));
    auto* chips = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs + 2, tema::espaco::xs + 2, Qt::AlignLeft, chips);
    fluxo->setContentsMargins(0, 0, 0, 0);
    // Days are whole numbers from 0 for Monday to 6 for Sunday, the index into dias below, so [0,
    // 4] checks Seg and Sex. Elements of another type check nothing.
    QSet<int> marcados;
    for (const Json& d : lista(silencio, "dias"))
        if (d.is_number_integer()) marcados.insert(d.get<int>());
    const QStringList dias{u"Seg"_s, u"Ter"_s, u"Qua"_s, u"Qui"_s, u"Sex"_s, u"Sáb"_s, u"Dom"_s};
    for (int dia = 0; dia < 7; ++dia) {
        auto* chip = new QPushButton(idioma::t(dias[dia]));
        chip->setObjectName(u"chat-site-silencio-dia-"_s + QString::number(dia));
        chip->setCheckable(true);
        // Set before toggled is connected, since otherwise a checked day would count as a change
        // during the build and start another rebuild.
        chip->setChecked(marcados.contains(dia));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(estiloDoChip());
        // Appended in the order chosen, never sorted: the server reads the list as it comes.
        connect(chip, &QPushButton::toggled, this, [this, dia](bool sim) {
            // The day is taken out first and added at the end if chosen, so it cannot appear
            // twice. Starting from [2, 0], choosing day 1 gives [2, 0, 1], and clearing day 2 then
            // gives [0, 1].
            Json& l = lista(grupo(grupo(_avancado, "notificacoes"), "silencio"), "dias");
            Json resto = Json::array();
            for (const Json& d : l)
                if (!(d.is_number_integer() && d.get<int>() == dia)) resto.push_back(d);
            if (sim) resto.push_back(dia);
            l = std::move(resto);
            _mudou();
        });
        fluxo->addWidget(chip);
    }
    v->addWidget(chips);
}

// ---- Section 3

void SecoesAvancadasDoChat::_botaoDeChave(QVBoxLayout* v, const QString& tipo, const QString& texto) {
    // The button just reports which kind of key is wanted, one of "identidade", "webhook" and
    // "api". The key itself is neither shown nor put into the record here.
    QPushButton* b = botaoComIcone(texto, u"chave"_s, u"chat-site-chave-"_s + tipo);
    connect(b, &QPushButton::clicked, this, [this, tipo] {
        if (_servicos.credencial) _servicos.credencial(tipo);
    });
    aEsquerda(v, b);
}

void SecoesAvancadasDoChat::_identidade(QVBoxLayout* v) {
    Json& identidade = grupo(_avancado, "identidade");
    connect(interruptor(v, u"chat-site-identidade-ligada"_s,
                        idioma::t(u"Verificar visitante pelo login do seu site"_s),
                        verdade(identidade, "ligado")),
            &QAbstractButton::toggled, this, [this](bool sim) {
                grupo(_avancado, "identidade")["ligado"] = sim;
                _mudou();
            });
    connect(interruptor(v, u"chat-site-identidade-obrigatoria"_s,
                        idioma::t(u"Exigir login verificado para conversar"_s),
                        verdade(identidade, "obrigatoria")),
            &QAbstractButton::toggled, this, [this](bool sim) {
                grupo(_avancado, "identidade")["obrigatoria"] = sim;
                _mudou();
            });
    opcoes(
        v, idioma::t(u"Método de identificação"_s), textoDe(identidade, "tipo"),
        traduzida({{u"jwt"_s, u"JWT assinado (HS256)"_s},
                   {u"hmac"_s, u"HMAC assinado"_s},
                   {u"wordpress"_s, u"WordPress"_s},
                   {u"conector"_s, u"Conector do seu servidor"_s}}),
        [this](QString t) {
            grupo(_avancado, "identidade")["tipo"] = json::js(t);
            _mudou();
        },
        u"chat-site-identidade-tipo"_s);
    v->addWidget(
        nota(idioma::t(u"1. Salve o chat. 2. Gere a chave e guarde no backend. 3. O backend verifica o login "
                       u"e assina uma identidade de curta duração. 4. O script recebe apenas o token, nunca "
                       u"a chave."_s)));
    QLineEdit* endpoint =
        caixa(v, u"chat-site-identidade-endpoint"_s, idioma::t(u"Caminho do endpoint no seu site"_s),
              textoDe(identidade, "endpoint"), 0, u"/api/chat-identidade"_s);
    // Written straight into the record as the person types, trimmed and without a rebuild, so the
    // cursor stays in the box.
    connect(endpoint, &QLineEdit::textChanged, this,
            [this](const QString& t) { grupo(_avancado, "identidade")["endpoint"] = json::js(t.trimmed()); });
    v->addWidget(
        nota(idioma::t(u"O navegador busca este caminho no próprio site, com a sessão do visitante. Deixe "
                       u"vazio para usar o plugin WordPress ou a função JavaScript do guia."_s)));
    _botaoDeChave(v, u"identidade"_s, idioma::t(u"Gerar chave de identidade"_s));
    QPushButton* guia = botaoComIcone(idioma::t(u"Guia PHP, Node, Python e WordPress"_s), u"interrogacao"_s,
                                      u"chat-site-identidade-guia"_s);
    connect(guia, &QPushButton::clicked, this,
            [] { abrir_externo::abrir(QUrl(secoes_chat_site::enderecoDoGuia())); });
    aEsquerda(v, guia);
}

// ---- Section 4

void SecoesAvancadasDoChat::_setores(QVBoxLayout* v) {
    Json& roteamento = grupo(_avancado, "roteamento");
    // A copy: the loop and the captured entries stay as they were when the rows were built,
    // whatever happens to the record.
    const Json setores = lista(_avancado, "departamentos");
    // The empty key is the general queue. It matches the empty "departamento_padrao" written when
    // the default sector is removed, so the drop-down then shows this entry.
    Tabela padrao{{QString(), idioma::t(u"Fila geral"_s)}};
    for (const Json& s : setores) {
        if (!s.is_object()) continue;
        const QString id = textoDe(s, "id");
        padrao.append({id, textoDe(s, "nome")});
        QToolButton* remover = nullptr;
        QPointer<SecoesAvancadasDoChat> eu(this);
        // The handler holds a copy of the sector, which the dialog starts from. The row can be
        // pressed long after this loop has ended, and a reference to s would be dangling.
        QWidget* linha = linhaDaLista(u"chat-site-setor-"_s + id, textoDe(s, "nome"),
                                      rotuloDoModo(textoDe(s, "modo")), remover, [eu, s] {
                                          if (eu) assincrono::soltar(eu->_departamento(s), u"[mensagens] "_s);
                                      });
        connect(remover, &QToolButton::clicked, this, [this, id] {
            Json& l = lista(_avancado, "departamentos");
            Json resto = Json::array();
            for (const Json& d : l)
                if (!(d.is_object() && textoDe(d, "id") == id)) resto.push_back(d);
            l = std::move(resto);
            Json& r = grupo(_avancado, "roteamento");
            // The default must name an existing sector or none. If "a" is the default and is
            // removed, the default goes back to the empty key, the general queue; removing another
            // sector leaves it alone.
            if (textoDe(r, "departamento_padrao") == id) r["departamento_padrao"] = "";
            _mudou();
        });
        v->addWidget(linha);
    }
    QPushButton* novo =
        botaoComIcone(idioma::t(u"Adicionar setor"_s), u"adicionar"_s, u"chat-site-setor-novo"_s);
    connect(novo, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_departamento(std::nullopt), u"[mensagens] "_s); });
    aEsquerda(v, novo);
    opcoes(
        v, idioma::t(u"Setor padrão"_s), textoDe(roteamento, "departamento_padrao"), padrao,
        [this](QString id) {
            grupo(_avancado, "roteamento")["departamento_padrao"] = json::js(id);
            _mudou();
        },
        u"chat-site-setor-padrao"_s);
    opcoes(
        v, idioma::t(u"Quando ninguém puder atender"_s), textoDe(roteamento, "sem_equipe"),
        traduzida({{u"fila"_s, u"Aguardar na fila"_s},
                   {u"recado"_s, u"Deixar recado"_s},
                   {u"email"_s, u"Avisar por e-mail"_s}}),
        [this](QString s) {
            grupo(_avancado, "roteamento")["sem_equipe"] = json::js(s);
            _mudou();
        },
        u"chat-site-sem-equipe"_s);
    // Choosing "email" above calls _mudou(), and that rebuild brings up this box. Another choice
    // hides it, and the address stays in the record for later.
    if (textoDe(roteamento, "sem_equipe") == u"email") {
        QLineEdit* email = caixa(v, u"chat-site-roteamento-email"_s, idioma::t(u"E-mail da equipe"_s),
                                 textoDe(roteamento, "email"));
        email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        connect(email, &QLineEdit::textChanged, this, [this](const QString& t) {
            grupo(_avancado, "roteamento")["email"] = json::js(t.trimmed());
        });
    }
}

// ---- Section 5

void SecoesAvancadasDoChat::_paginas(QVBoxLayout* v) {
    v->addWidget(
        nota(idioma::t(u"Use caminhos como /loja/*; asterisco inclui qualquer trecho. Lista vazia permite "
                       u"todas as páginas."_s)));
    QPlainTextEdit* permitidas =
        caixaLonga(v, u"chat-site-paginas-permitidas"_s, idioma::t(u"Páginas permitidas (uma por linha)"_s),
                   _paginasPermitidas, 2, 5, 0);
    connect(permitidas, &QPlainTextEdit::textChanged, this,
            [this, permitidas] { _paginasPermitidas = permitidas->toPlainText(); });
    QPlainTextEdit* bloqueadas =
        caixaLonga(v, u"chat-site-paginas-bloqueadas"_s, idioma::t(u"Páginas bloqueadas (uma por linha)"_s),
                   _paginasBloqueadas, 2, 5, 0);
    connect(bloqueadas, &QPlainTextEdit::textChanged, this,
            [this, bloqueadas] { _paginasBloqueadas = bloqueadas->toPlainText(); });
    connect(interruptor(v, u"chat-site-ocultar-fora"_s, idioma::t(u"Ocultar chat fora do horário"_s),
                        verdade(grupo(_avancado, "paginas"), "ocultar_fora_horario")),
            &QAbstractButton::toggled, this, [this](bool sim) {
                grupo(_avancado, "paginas")["ocultar_fora_horario"] = sim;
                _mudou();
            });
}

// ---- Section 6

void SecoesAvancadasDoChat::_webhooks(QVBoxLayout* v) {
    v->addWidget(
        nota(idioma::t(u"Integre CRM, loja ou automações com chaves por chat. Webhooks levam eventos e "
                       u"metadados operacionais; não enviam o texto das conversas."_s)));
    const Json ganchos = lista(_avancado, "webhooks");
    // Webhooks have no id, so a row is known by its position in the array. Skipped elements still
    // count: in a list of three whose middle element is not an object the rows are 0 and 2, which
    // remain the right positions to erase.
    for (int i = 0; i < int(ganchos.size()); ++i) {
        const Json& w = ganchos[size_t(i)];
        if (!w.is_object()) continue;
        QToolButton* remover = nullptr;
        v->addWidget(linhaDaLista(u"chat-site-webhook-"_s + QString::number(i), textoDe(w, "url"),
                                  textosDe(w, "eventos").join(u", "_s), remover));
        connect(remover, &QToolButton::clicked, this, [this, i] {
            Json& l = lista(_avancado, "webhooks");
            // A removal ends in a rebuild that numbers the rows again, so i fits the current list;
            // the bound guards erase() against a list that got shorter in between.
            if (i < int(l.size())) l.erase(l.begin() + i);
            _mudou();
        });
    }
    QPushButton* novo =
        botaoComIcone(idioma::t(u"Webhook de saída"_s), u"link"_s, u"chat-site-webhook-novo"_s);
    connect(novo, &QPushButton::clicked, this, [this] { assincrono::soltar(_webhook(), u"[mensagens] "_s); });
    aEsquerda(v, novo);
    _botaoDeChave(v, u"webhook"_s, idioma::t(u"Gerar chave de assinatura do webhook"_s));
    _botaoDeChave(v, u"api"_s, idioma::t(u"Gerar chave da API de entrada"_s));
}

// ---- Dialogs

QCoro::Task<> SecoesAvancadasDoChat::_departamento(std::optional<Json> existente) {
    QPointer<SecoesAvancadasDoChat> eu(this);
    // An empty object stands for a new sector: its texts read as empty, which leads to the
    // defaults below and later to a new id.
    const Json d = existente.value_or(Json::object());
    QStringList membros;
    if (const Json* m = json::campo(d, "membros"); m && m->is_array())
        for (const Json& x : *m)
            membros << json::formaDeTexto(x);
    const QString modo = textoDe(d, "modo").isEmpty() ? u"misto"_s : textoDe(d, "modo");
    const QString distribuicao =
        textoDe(d, "distribuicao").isEmpty() ? u"todos"_s : textoDe(d, "distribuicao");
    QList<Json> pessoas;
    // Without a callback or an id the chat is treated as not saved yet, so there are no people to
    // ask for; the dialog still opens and shows a note instead.
    const std::optional<QString> id = _servicos.id ? _servicos.id() : std::nullopt;
    if (id && !id->isEmpty()) {
        try {
            const Json r = co_await MensagensApi::pedir(
                MensagensApi::capturarSessao(), u"GET"_s,
                u"/conta/"_s + MensagensApi::segmento(u"site:"_s + *id) + u"/pessoas"_s);
            if (const Json* l = json::campo(r, "pessoas"); l && l->is_array())
                for (const Json& p : *l)
                    if (p.is_object() && textoDe(p, "papel") != u"ver") pessoas << p;
        } catch (...) {
            if (eu)
                visual_mensagens::avisarMensagens(
                    eu, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
            co_return;
        }
        // The widget may have been destroyed while the request was waiting, and the panel below is
        // opened over it.
        if (!eu) co_return;
    }
    largura::OpcoesDoPainel forma;
    forma.largura = 480;
    forma.altura = 620;
    const bool semId = !id || id->isEmpty();
    const std::optional<QVariant> fim = co_await largura::abrirPainel(
        this,
        [d, membros, modo, distribuicao, pessoas, semId](largura::Painel& painel) -> QWidget* {
            Dialogo dlg = dialogo(painel, u"chat-site-setor-dialogo"_s, idioma::t(u"Setor da equipe"_s),
                                  idioma::t(u"Salvar"_s));
            QLineEdit* nome = caixa(dlg.campos, u"chat-site-setor-nome"_s, idioma::t(u"Nome do setor"_s),
                                    textoDe(d, "nome"));
            dlg.campos->addWidget(componentes::rotulo(idioma::t(u"Membros do setor"_s), "secundario"));
            if (semId)
                dlg.campos->addWidget(nota(idioma::t(u"Salve o chat para escolher pessoas da equipe."_s)));
            // Shared by the checkboxes and the confirm button, whose handlers run after this
            // builder has returned. It starts from the stored members, and a checkbox changes just
            // its own id, so a member who is not in the people list stays in the sector when it is
            // saved.
            auto conjunto = std::make_shared<QStringList>(membros);
            for (const Json& p : pessoas) {
                // The people list of the inbox names a person "user_id"; "id" where a server
                // gives it.
                const QString pid = textoDe(p, "id").isEmpty() ? textoDe(p, "user_id") : textoDe(p, "id");
                auto* caixa_ = new QCheckBox(componentes::textoDeBotao(textoDe(p, "nome")));
                caixa_->setObjectName(u"chat-site-setor-membro-"_s + pid);
                caixa_->setChecked(conjunto->contains(pid));
                QObject::connect(caixa_, &QCheckBox::toggled, caixa_, [conjunto, pid](bool sim) {
                    if (sim && !conjunto->contains(pid)) conjunto->append(pid);
                    if (!sim) conjunto->removeAll(pid);
                });
                dlg.campos->addWidget(caixa_);
            }
            // Shared for the same reason. Both start from the stored values, so an untouched
            // drop-down saves what was there, even a value outside its table.
            auto escolhaDoModo = std::make_shared<QString>(modo);
            auto escolhaDaDistribuicao = std::make_shared<QString>(distribuicao);
            opcoes(
                dlg.campos, {}, modo, traduzida(modosDoSetor()),
                [escolhaDoModo](QString m) { *escolhaDoModo = m; }, u"chat-site-setor-modo"_s);
            opcoes(
                dlg.campos, {}, distribuicao,
                traduzida({{u"todos"_s, u"Todos"_s},
                           {u"rodizio"_s, u"Rodízio"_s},
                           {u"menos_ocupado"_s, u"Menos ocupado"_s}}),
                [escolhaDaDistribuicao](QString x) { *escolhaDaDistribuicao = x; },
                u"chat-site-setor-distribuicao"_s);
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(dlg.confirmar, &QPushButton::clicked, dlg.raiz,
                             [pp, d, nome, conjunto, escolhaDoModo, escolhaDaDistribuicao] {
                                 const QString n = nome->text().trimmed();
                                 if (n.isEmpty() || !pp) return;
                                 // An existing sector keeps its id, by which the code after the
                                 // panel replaces the old entry. A new one gets its id from the
                                 // clock in milliseconds times 1000: at 5 ms it would be
                                 // "setor_5000".
                                 QString sid = textoDe(d, "id");
                                 if (sid.isEmpty())
                                     sid = u"setor_"_s + QString::number(relogio::agoraMs() * 1000);
                                 Json membrosJson = Json::array();
                                 for (const QString& m : *conjunto)
                                     membrosJson.push_back(json::js(m));
                                 // The entry is written from scratch with these keys, so a further
                                 // sector setting has to be added here to survive an edit. It
                                 // travels as text because the panel's result is a QVariant.
                                 pp->fechar(QVariant(
                                     json::texto(Json{{"id", json::js(sid)},
                                                      {"nome", json::js(n)},
                                                      {"membros", std::move(membrosJson)},
                                                      {"modo", json::js(*escolhaDoModo)},
                                                      {"distribuicao", json::js(*escolhaDaDistribuicao)}})));
                             });
            return dlg.raiz;
        },
        forma);
    const std::optional<Json> r = resultado(fim);
    // Nothing changes when the dialog was cancelled, its text did not parse to an object, or the
    // widget is gone.
    if (!eu || !r || !r->is_object()) co_return;
    const QString rid = textoDe(*r, "id");
    // The list is looked up after the wait, as the record may have changed meanwhile. The old
    // entry with this id is dropped and the new one appended, so an edited sector moves to the
    // end: editing "a" in [a, b] gives [b, a].
    Json& l = lista(eu->_avancado, "departamentos");
    Json resto = Json::array();
    for (const Json& x : l)
        if (!(x.is_object() && textoDe(x, "id") == rid)) resto.push_back(x);
    resto.push_back(*r);
    l = std::move(resto);
    eu->_mudou();
}

QCoro::Task<> SecoesAvancadasDoChat::_campoPersonalizado() {
    QPointer<SecoesAvancadasDoChat> eu(this);
    largura::OpcoesDoPainel forma;
    forma.largura = 480;
    forma.altura = 560;
    const std::optional<QVariant> fim = co_await largura::abrirPainel(
        this,
        [](largura::Painel& painel) -> QWidget* {
            Dialogo dlg = dialogo(painel, u"chat-site-campo-dialogo"_s, idioma::t(u"Campo personalizado"_s),
                                  idioma::t(u"Adicionar"_s));
            QLineEdit* id = caixa(dlg.campos, u"chat-site-campo-id"_s, idioma::t(u"Identificador do campo"_s),
                                  {}, 0, u"campo_1"_s);
            QLineEdit* rotulo =
                caixa(dlg.campos, u"chat-site-campo-rotulo"_s, idioma::t(u"Rótulo do campo"_s), {});
            auto tipo = std::make_shared<QString>(u"texto"_s);
            // The options box sits in a widget of its own, so its heading and text hide together.
            // It starts hidden because the initial type is "texto".
            auto* lugarDasOpcoes = new QWidget;
            auto* lv = new QVBoxLayout(lugarDasOpcoes);
            lv->setContentsMargins(0, 0, 0, 0);
            QPlainTextEdit* op = caixaLonga(lv, u"chat-site-campo-opcoes"_s,
                                            idioma::t(u"Opções (uma por linha)"_s), {}, 2, 4, 0);
            lugarDasOpcoes->hide();
            opcoes(
                dlg.campos, {}, *tipo,
                traduzida({{u"texto"_s, u"Texto"_s},
                           {u"email"_s, u"E-mail"_s},
                           {u"telefone"_s, u"Telefone"_s},
                           {u"select"_s, u"Lista de opções"_s}}),
                [tipo, lugarDasOpcoes](QString t) {
                    *tipo = t;
                    lugarDasOpcoes->setVisible(t == u"select");
                },
                u"chat-site-campo-tipo"_s);
            dlg.campos->addWidget(lugarDasOpcoes);
            Interruptor* obrigatorio =
                interruptor(dlg.campos, u"chat-site-campo-obrigatorio"_s, idioma::t(u"Obrigatório"_s), false);
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(
                dlg.confirmar, &QPushButton::clicked, dlg.raiz, [pp, id, rotulo, tipo, op, obrigatorio] {
                    const QString i = id->text().trimmed();
                    const QString r = rotulo->text().trimmed();
                    const QStringList linhas = EditorDoChatDoSite::_linhas(op->toPlainText());
                    // Confirming does nothing until the id has the allowed form, the label is not
                    // blank and a "select" has at least one option; the dialog stays open
                    // meanwhile. The id is checked strictly because it becomes the key that finds
                    // the field again and part of widget names.
                    if (!pp || !secoes_chat_site::identificadorValido(i) || r.isEmpty() ||
                        (*tipo == u"select" && linhas.isEmpty()))
                        return;
                    Json lista_ = Json::array();
                    for (const QString& l : linhas)
                        lista_.push_back(json::js(l));
                    pp->fechar(QVariant(json::texto(Json{{"id", json::js(i)},
                                                         {"rotulo", json::js(r)},
                                                         {"tipo", json::js(*tipo)},
                                                         {"obrigatorio", obrigatorio->isChecked()},
                                                         {"opcoes", std::move(lista_)}})));
                });
            return dlg.raiz;
        },
        forma);
    const std::optional<Json> r = resultado(fim);
    if (!eu || !r || !r->is_object()) co_return;
    const QString rid = textoDe(*r, "id");
    Json& l = lista(grupo(eu->_avancado, "prechat"), "campos");
    // A new field with an existing id replaces the old one instead of standing beside it, since
    // the rows' handlers change and remove fields by id.
    Json resto = Json::array();
    for (const Json& x : l)
        if (!(x.is_object() && textoDe(x, "id") == rid)) resto.push_back(x);
    resto.push_back(*r);
    l = std::move(resto);
    eu->_mudou();
}

QCoro::Task<> SecoesAvancadasDoChat::_webhook() {
    QPointer<SecoesAvancadasDoChat> eu(this);
    largura::OpcoesDoPainel forma;
    forma.largura = 480;
    forma.altura = 560;
    const std::optional<QVariant> fim = co_await largura::abrirPainel(
        this,
        [](largura::Painel& painel) -> QWidget* {
            Dialogo dlg = dialogo(painel, u"chat-site-webhook-dialogo"_s, idioma::t(u"Webhook de saída"_s),
                                  idioma::t(u"Adicionar"_s));
            QLineEdit* url = caixa(dlg.campos, u"chat-site-webhook-url"_s, u"HTTPS URL"_s, {});
            url->setInputMethodHints(Qt::ImhUrlCharactersOnly);
            auto marcados = std::make_shared<QStringList>();
            for (const auto& [chave, rotulo] : secoes_chat_site::eventosDoWebhook()) {
                auto* caixa_ = new QCheckBox(idioma::t(rotulo));
                caixa_->setObjectName(u"chat-site-webhook-evento-"_s + chave);
                // The key is removed before it is added, so it is held at most once, in the order
                // of ticking. Ticking a, then b, then clearing and ticking a again gives [b, a].
                // chave is copied into the handler, which outlives the loop.
                QObject::connect(caixa_, &QCheckBox::toggled, caixa_, [marcados, k = chave](bool sim) {
                    marcados->removeAll(k);
                    if (sim) marcados->append(k);
                });
                dlg.campos->addWidget(caixa_);
            }
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(dlg.confirmar, &QPushButton::clicked, dlg.raiz, [pp, url, marcados] {
                const QString u = url->text().trimmed();
                if (!pp || !secoes_chat_site::enderecoDeWebhookValido(u) || marcados->isEmpty()) return;
                Json eventos = Json::array();
                for (const QString& e : *marcados)
                    eventos.push_back(json::js(e));
                pp->fechar(
                    QVariant(json::texto(Json{{"url", json::js(u)}, {"eventos", std::move(eventos)}})));
            });
            return dlg.raiz;
        },
        forma);
    const std::optional<Json> r = resultado(fim);
    if (!eu || !r || !r->is_object()) co_return;
    // Appended with no search for an equal entry: webhooks carry no id, so the same address may be
    // listed more than once, and the rows tell them apart by position.
    lista(eu->_avancado, "webhooks").push_back(*r);
    eu->_mudou();
}
