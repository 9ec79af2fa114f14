/*
 * Builds the form that creates or edits one agent and carries out its server requests. The
 * constructor copies the agent's JSON into widgets and member lists; the _refazer methods draw the
 * variable rows from those lists, _atualizar refreshes what depends on them, and corpo gathers
 * both into the JSON that salvar sends. MCP servers take another path: their own requests change
 * them, and the catalogue fetched by carregarFerramentas shows the result. Those requests need an
 * id, so a new agent is saved first. The coroutines hold a QPointer to the page and test it before
 * touching the page after a wait.
 */
#include "ui/mensagens/agente_editor.h"

#include "core/base/assincrono.h"
#include "core/documentos/documentos.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendente_estado.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/chat_do_site.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Ceiling for the long texts of the form, in QString units (UTF-16), as size() counts them: a
// character outside the basic plane, such as an emoji, uses two.
constexpr int kMaiorCampo = 4000;

// A missing key and a JSON null both give an empty string, so callers test isEmpty() and treat
// absent and blank alike.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

// Reads an array as texts without repeats, in order of first appearance: ["a","b","a"] gives a, b.
// A missing key or a value that is not an array gives an empty list. The lists read here are used
// as sets, and the code that adds to them later checks contains first to keep them so.
QStringList textosDe(const Json& objeto, const char* chave) {
    QStringList r;
    if (const Json* v = json::campo(objeto, chave); v && v->is_array())
        for (const Json& e : *v)
            if (const QString t = json::formaDeTexto(e); !r.contains(t)) r << t;
    return r;
}

// Skips elements that are not objects, so callers can read fields without checking the type.
// Positions in the result can therefore differ from those in the source array.
QList<Json> objetosDe(const Json& objeto, const char* chave) {
    QList<Json> r;
    if (const Json* v = json::campo(objeto, chave); v && v->is_array())
        for (const Json& e : *v)
            if (e.is_object()) r << e;
    return r;
}

// Starts from an explicit array, so an empty list is sent as [] and not as null.
Json lista(const QStringList& l) {
    Json r = Json::array();
    for (const QString& t : l)
        r.push_back(json::js(t));
    return r;
}

// Qt buttons and check boxes take a single & in their text as the mark of a shortcut key. Doubling
// it shows it as typed: P&D becomes P&&D and is drawn as P&D.
QString semE(QString t) {
    return t.replace(u'&', u"&&"_s);
}

// A multi-line box of 1 to `linhas` visible lines that keeps at most `teto` characters.
QPlainTextEdit* caixaDeLinhas(const QString& nome, const QString& dica, int linhas, int teto,
                              const QString& valor) {
    auto* c = new QPlainTextEdit;
    c->setObjectName(nome);
    c->setPlaceholderText(dica);
    // The value is cut and set before the connections below exist, so loading a text does not run
    // the handlers meant for typing.
    c->setPlainText(valor.left(teto));
    // Tab moves to the next field instead of writing a tab character, so the form can be walked
    // with the keyboard.
    c->setTabChangesFocus(true);
    if (linhas <= 1) c->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The box grows with its text, from one line to `linhas`.
    const auto medir = [c, linhas] {
        // The document of a QPlainTextEdit gives its height in lines, not pixels, which is why it
        // is clamped as a line count. With linhas 4, line spacing 17 and seven lines of text,
        // usadas is 4 and the box is 17 * 4 + 22 = 90 pixels high; an empty text still gets one
        // line.
        const int linha = c->fontMetrics().lineSpacing();
        const int usadas = std::clamp(int(c->document()->size().height()), 1, std::max(1, linhas));
        c->setFixedHeight(linha * usadas + 22);
    };
    // The first measure is made by hand, since the signal below tells of later changes only. It
    // also fires when a new width wraps the text differently, so the height follows the width too.
    medir();
    QObject::connect(c->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, c,
                     medir);
    // QPlainTextEdit has no maximum length of its own, so the ceiling is applied after the change:
    // typing or pasting past it cuts the end of the text.
    QObject::connect(c, &QPlainTextEdit::textChanged, c, [c, teto] {
        const QString t = c->toPlainText();
        if (t.size() <= teto) return;
        // Keeps setPlainText from calling this handler again. The signal already being delivered
        // still goes on to listeners connected later, such as a counter or the page, and they read
        // the text after the cut. The document's layout is another object and is not silenced, so
        // the height is still measured.
        const QSignalBlocker calado(c);
        c->setPlainText(t.left(teto));
        // setPlainText sends the cursor back to the start; without this the next key typed at the
        // ceiling would land before the text.
        c->moveCursor(QTextCursor::End);
    });
    return c;
}

QLineEdit* linhaComTeto(const QString& nome, const QString& dica, int teto, const QString& valor) {
    auto* l = new QLineEdit;
    l->setObjectName(nome);
    l->setPlaceholderText(dica);
    // Set before the text, so that a stored value longer than the ceiling is cut as it goes in.
    l->setMaxLength(teto);
    l->setText(valor);
    return l;
}

// A field's label over its box, then its counter against the most it holds, when given.
QWidget* comRotulo(const QString& rotulo, QWidget* caixa, QLineEdit* contada = nullptr,
                   const QString& ajuda = {}) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(componentes::textoSimples(rotulo, 12.5, c.naSuperficieVariante));
    v->addWidget(caixa);
    // With neither help nor counter there is no lower row to add. The caller gets the wrapper,
    // which has taken the box as its child through the layout.
    if (ajuda.isEmpty() && !contada) return w;
    auto* baixo = new QHBoxLayout;
    if (!ajuda.isEmpty()) {
        QLabel* a = componentes::textoSimples(ajuda, 12, c.naSuperficieVariante);
        a->setWordWrap(true);
        baixo->addWidget(a, 1);
    } else {
        // Without help text the stretch takes the free width, which keeps the counter at the right
        // edge.
        baixo->addStretch(1);
    }
    if (contada) {
        QLabel* n = componentes::textoSimples({}, 11.5, c.naSuperficieVariante);
        // The ceiling is read from the box itself: Bia in a box of 60 shows 3/60. The label is the
        // connection's context, so the connection ends with the label.
        const auto contar = [n, contada] {
            n->setText(QString::number(contada->text().size()) + u'/' +
                       QString::number(contada->maxLength()));
        };
        contar();
        QObject::connect(contada, &QLineEdit::textChanged, n, contar);
        baixo->addWidget(n);
    }
    v->addLayout(baixo);
    return w;
}

// The counter under a multi-line box with a ceiling.
QWidget* comContador(const QString& rotulo, QPlainTextEdit* caixa, int teto) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(componentes::textoSimples(rotulo, 12.5, c.naSuperficieVariante));
    v->addWidget(caixa);
    QLabel* n = componentes::textoSimples({}, 11.5, c.naSuperficieVariante);
    n->setAlignment(Qt::AlignRight);
    // Here the ceiling has to be passed in, as a QPlainTextEdit holds none to read. It must equal
    // the one given to caixaDeLinhas for the same box, as the two 500s of the hand-over message
    // do, or the counter would show another limit than the one applied.
    const auto contar = [n, caixa, teto] {
        n->setText(QString::number(caixa->toPlainText().size()) + u'/' + QString::number(teto));
    };
    contar();
    QObject::connect(caixa, &QPlainTextEdit::textChanged, n, contar);
    v->addWidget(n);
    return w;
}

// A flat card in the low surface colour.
QFrame* cartaoBaixo(const QString& nome) {
    auto* f = new QFrame;
    f->setObjectName(nome);
    // The object name is also the style selector, which confines the background to this frame and
    // leaves frames placed inside it alone.
    f->setStyleSheet(u"QFrame#%1{background:%2;border-radius:10px;}"_s.arg(
        nome, tema::css(tema::atual().cores().containerMaisBaixo)));
    return f;
}

// Boxes that stand out from a dialog's own background.
QString estiloDeCamposDoDialogo(const QString& nome) {
    // The rules reach line edits and plain text boxes below the widget with this name, so the
    // dialog's root must carry the same object name as is passed here. The argument %1 appears
    // twice and is filled in both places.
    const tema::Cores& c = tema::atual().cores();
    return u"QWidget#%1 QLineEdit,QWidget#%1 QPlainTextEdit{background:%2;color:%3;border:1px solid %4;"
           u"border-radius:10px;padding:6px 10px;}"_s.arg(nome, tema::css(c.containerMaisAlto),
                                                          tema::css(c.naSuperficie),
                                                          tema::css(c.contornoVariante));
}

// The address of an own server: https with a host. A bearer token never travels in the clear.
bool enderecoSeguro(const QString& texto) {
    const QUrl u(texto.trimmed(), QUrl::StrictMode);
    return u.isValid() && u.scheme() == u"https" && !u.host().isEmpty();
}

} // namespace

// Turns the server's answer to a trial into one text. An acao of responder gives the reply itself;
// another value, or none, counts as handing over to a person, followed by the label of the reason
// code when there is one.
QString AgenteEditorPage::textoDoTeste(const Json& resposta) {
    if (textoDe(resposta, "acao") == u"responder") return textoDe(resposta, "resposta");
    const QString motivo = textoDe(resposta, "motivo");
    return idioma::t(u"Passaria para uma pessoa"_s) + u": "_s +
           (motivo.isEmpty() ? QString() : atendente_estado::rotuloDoMotivo(motivo));
}

// Keeps what follows the last double underscore: loja__pedidos__listar gives listar. The 2 skips
// the mark itself, and a name without the mark is returned whole. Used for display; the full name
// is what the choices are stored under.
QString AgenteEditorPage::nomeCurto(const QString& ferramenta) {
    const qsizetype i = ferramenta.lastIndexOf(u"__"_s);
    return i < 0 ? ferramenta : ferramenta.mid(i + 2);
}

// An absent agent, or one that is not an object, opens a blank form. The member lists are read
// first and the containers made next, because the _refazer calls at the end draw the lists into
// the containers.
AgenteEditorPage::AgenteEditorPage(ServicosDoAgente servicos, std::optional<Json> agente, QWidget* pai)
    : QWidget(pai), _s(std::move(servicos)) {
    setObjectName(u"agente-editor"_s);
    const Json a = agente && agente->is_object() ? *agente : Json::object();
    // An unset _id is what marks a new agent: it chooses the title, hides the delete button and
    // keeps the tools from being fetched. An empty id in the JSON therefore counts as none.
    if (const QString id = textoDe(a, "id"); !id.isEmpty()) _id = id;
    // Without a language in the JSON the member keeps the value it was initialised with.
    if (const QString i = textoDe(a, "idioma"); !i.isEmpty()) _idioma = i;
    for (const Json& f : objetosDe(a, "faq"))
        _faq << Pergunta{textoDe(f, "p"), textoDe(f, "r")};
    _arquivos = objetosDe(a, "arquivos");
    const Json* p = json::campo(a, "passar");
    // Falls back to an empty object, so the reads below give empty texts and lists without
    // checking again whether the part exists. The same is done for negocio and regras.
    const Json passar = p && p->is_object() ? *p : Json::object();
    _palavras = textosDe(passar, "palavras");
    _conectores = textosDe(a, "conectores");
    _escrita = textosDe(a, "escrita");
    _leitura = textosDe(a, "conector_ferramentas");
    _mcps = objetosDe(a, "mcps");
    const Json* n = json::campo(a, "negocio");
    const Json negocio = n && n->is_object() ? *n : Json::object();
    const Json* r = json::campo(a, "regras");
    const Json regras = r && r->is_object() ? *r : Json::object();

    const tema::Cores& c = tema::atual().cores();
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"agente-voltar"_s);
    // False here is what abrir hands back to its caller when the page is left by this button.
    connect(voltar, &QToolButton::clicked, this, [this] { Q_EMIT fechou(false); });
    _testar = componentes::botao(idioma::t(u"Testar"_s));
    _testar->setObjectName(u"agente-testar"_s);
    _testar->setIcon(recursos::iconeDaInterface(u"play"_s, c.primaria));
    // Same action and same object name as the wide button above. _atualizar shows one of the two
    // according to the page's width.
    _testarIcone = componentes::botaoDeIcone(u"play"_s, idioma::t(u"Testar o agente"_s));
    _testarIcone->setObjectName(u"agente-testar"_s);
    _salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    _salvar->setObjectName(u"agente-salvar"_s);
    // The coroutines started by the buttons can outlast the page, so the handlers copy a guarded
    // pointer and test it before calling.
    QPointer<AgenteEditorPage> eu(this);
    const auto aoTestar = [eu] {
        if (eu) assincrono::soltar(eu->testar(), u"[atendente] testar: "_s);
    };
    connect(_testar, &QPushButton::clicked, this, aoTestar);
    connect(_testarIcone, &QToolButton::clicked, this, aoTestar);
    connect(_salvar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->salvar(true), u"[atendente] salvar: "_s);
    });
    raiz->addWidget(
        componentes::barraDePagina(voltar, QString(), {_testar, _testarIcone, _salvar}, &_titulo));
    _titulo->setText(_id ? idioma::t(u"Editar agente"_s) : idioma::t(u"Novo agente"_s));

    QVBoxLayout* coluna = nullptr;
    // paginaRolavel sets coluna through the reference; the sections below are added to that
    // column, which scrolls, while the bar above it stays in place.
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 780);
    rolagem->setObjectName(u"agente-lista"_s);
    raiz->addWidget(rolagem, 1);
    coluna->setSpacing(14);

    // Built once and kept; _atualizar shows or hides it by what temInformacao answers.
    _semInformacao = new QFrame;
    _semInformacao->setObjectName(u"agente-sem-informacao"_s);
    _semInformacao->setStyleSheet(u"QFrame#agente-sem-informacao{background:%1;border-radius:12px;}"_s.arg(
        tema::css(componentes::comAlfa(c.terciaria, tema::atual().escuro() ? 0.28 : 0.16))));
    {
        auto* l = new QHBoxLayout(_semInformacao);
        l->setContentsMargins(14, 12, 14, 12);
        l->addWidget(componentes::iconeFixo(u"info"_s, c.terciaria, 20), 0, Qt::AlignTop);
        QLabel* t = componentes::textoSimples(
            idioma::t(
                u"Sem informações do negócio, o agente não responde nada: passa toda conversa para você. "
                u"Preencha pelo menos um campo abaixo."_s),
            13, c.naSuperficie);
        t->setWordWrap(true);
        l->addWidget(t, 1);
    }
    coluna->addWidget(_semInformacao);

    // Identity.
    _nome = linhaComTeto(u"agente-nome"_s, idioma::t(u"Ex.: Bia, da Loja Central"_s), 60, textoDe(a, "nome"));
    _tom = linhaComTeto(u"agente-tom"_s, idioma::t(u"Ex.: simpático, direto, sem gírias"_s), 300,
                        textoDe(a, "tom"));
    _escolhaDoIdioma = new QComboBox;
    _escolhaDoIdioma->setObjectName(u"agente-idioma"_s);
    // The item's data is the code that is saved, and the label is just for reading, so translating
    // or rewording a label changes nothing in the stored agent.
    _escolhaDoIdioma->addItem(idioma::t(u"O mesmo do cliente"_s), u"auto"_s);
    // The language names are shown as each language writes itself.
    _escolhaDoIdioma->addItem(u"Português"_s, u"pt"_s);
    _escolhaDoIdioma->addItem(u"English"_s, u"en"_s);
    _escolhaDoIdioma->addItem(u"Español"_s, u"es"_s);
    _escolhaDoIdioma->addItem(u"日本語"_s, u"ja"_s);
    // findData gives -1 for a code that is not listed, and max turns it into 0, the first entry.
    // This runs before the connection below, so _idioma is not overwritten: such an agent shows
    // the first entry but is saved with its own code until a choice is made.
    _escolhaDoIdioma->setCurrentIndex(std::max(0, _escolhaDoIdioma->findData(_idioma)));
    connect(_escolhaDoIdioma, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString v = i < 0 ? QString() : _escolhaDoIdioma->itemData(i).toString();
        _idioma = v.isEmpty() ? u"auto"_s : v;
    });
    coluna->addWidget(_secao(idioma::t(u"Identidade"_s), {},
                             {comRotulo(idioma::t(u"Nome do agente"_s), _nome, _nome),
                              comRotulo(idioma::t(u"Tom"_s), _tom, _tom),
                              comRotulo(idioma::t(u"Idioma"_s), _escolhaDoIdioma)}));

    // Business information.
    struct Def {
        // The key names the field in the JSON and ends the object name of its box. Label and help
        // are kept as source texts and translated when the form is built, since a translation
        // stored in these static tables would stay in the language of the first page opened.
        const char* chave;
        const char16_t* rotulo;
        const char16_t* ajuda;
    };
    // These keys are both read from the loaded agent and written back by corpo. Renaming one would
    // leave the text stored under the old key unread.
    static const Def negocios[] = {
        {"o_que_vende", u"O que vende", u"Produtos e serviços, com o que diferencia o seu negócio."},
        {"precos", u"Preços", u"Preços, taxas e formas de pagamento."},
        {"horarios", u"Horários", u"Dias e horários de atendimento."},
        {"endereco", u"Endereço", u"Endereço, como chegar, entrega e retirada."},
        {"politicas", u"Políticas", u"Troca, devolução, garantia, prazos."},
        {"outras", u"Outras informações", u"Qualquer coisa que o cliente costuma perguntar."},
    };
    static const Def regrasDef[] = {
        {"pode", u"Pode", u"O que a IA pode fazer ou prometer."},
        {"nao_pode", u"Não pode", u"O que a IA nunca deve prometer ou dizer."},
        {"descontos", u"Descontos", u"Quando e quanto de desconto pode oferecer (ou nunca)."},
        {"limites", u"Limites", u"Valores, prazos ou casos que precisam de uma pessoa."},
    };
    // Besides returning a control for the section, _texto adds the box to _negocio, the list that
    // corpo and temInformacao walk. A field added to the table above therefore reaches both
    // without more code.
    QList<QWidget*> camposDoNegocio;
    for (const Def& d : negocios)
        camposDoNegocio << _texto(QString::fromLatin1(d.chave), idioma::t(QString::fromUtf16(d.rotulo)),
                                  idioma::t(QString::fromUtf16(d.ajuda)), 6, textoDe(negocio, d.chave),
                                  _negocio);
    coluna->addWidget(_secao(
        idioma::t(u"Informações do negócio"_s),
        idioma::t(
            u"A IA só responde com o que estiver aqui, na FAQ, nos arquivos ou nos aprendizados aprovados."_s),
        camposDoNegocio));

    // Frequent questions.
    auto* perguntas = new QWidget;
    _perguntas = new QVBoxLayout(perguntas);
    _perguntas->setContentsMargins(0, 0, 0, 0);
    _perguntas->setSpacing(8);
    QPushButton* maisPergunta = componentes::botao(idioma::t(u"Adicionar pergunta"_s), "texto");
    maisPergunta->setObjectName(u"agente-faq-adicionar"_s);
    maisPergunta->setIcon(recursos::iconeDaInterface(u"mais"_s, c.primaria));
    // Starts with a blank pair in the list and draws the cards from it. corpo leaves the pair out
    // until both the question and the answer have text.
    connect(maisPergunta, &QPushButton::clicked, this, [this] {
        _faq << Pergunta{};
        _refazerPerguntas();
        _atualizar();
    });
    coluna->addWidget(_secao(idioma::t(u"Perguntas frequentes"_s), {}, {perguntas, maisPergunta}));

    // Files.
    auto* arquivos = new QWidget;
    _listaDeArquivos = new QVBoxLayout(arquivos);
    _listaDeArquivos->setContentsMargins(0, 0, 0, 0);
    _listaDeArquivos->setSpacing(6);
    QPushButton* maisArquivo = componentes::botao(idioma::t(u"Adicionar arquivo"_s), "texto");
    maisArquivo->setObjectName(u"agente-arquivo-adicionar"_s);
    maisArquivo->setIcon(recursos::iconeDaInterface(u"enviar"_s, c.primaria));
    connect(maisArquivo, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->adicionarArquivo(), u"[atendente] arquivo: "_s);
    });
    coluna->addWidget(_secao(
        idioma::t(u"Arquivos"_s),
        idioma::t(
            u"Catálogo, cardápio, tabela de preços… O texto é lido no seu aparelho e guardado no agente."_s),
        {arquivos, maisArquivo}));

    // Rules.
    QList<QWidget*> camposDasRegras;
    // Same steps with _regras as the destination. Rules are sent by corpo but do not count as
    // information for temInformacao, so filling them in does not remove the notice at the top.
    for (const Def& d : regrasDef)
        camposDasRegras << _texto(QString::fromLatin1(d.chave), idioma::t(QString::fromUtf16(d.rotulo)),
                                  idioma::t(QString::fromUtf16(d.ajuda)), 3, textoDe(regras, d.chave),
                                  _regras);
    coluna->addWidget(_secao(idioma::t(u"Regras de negócio"_s), {}, camposDasRegras));

    // Hand-over.
    _quando = caixaDeLinhas(u"agente-quando"_s,
                            idioma::t(u"Ex.: pedido acima de R$ 500, cliente com pedido atrasado"_s), 4,
                            kMaiorCampo, textoDe(passar, "quando"));
    // The flow layout is installed by being given the widget as its parent, and no member holds
    // it. _refazerPalavras gets it back through _fichas->layout().
    _fichas = new QWidget;
    _fichas->setObjectName(u"agente-palavras"_s);
    new LayoutDeFluxo(6, 6, Qt::AlignLeft, _fichas);
    _palavra = new QLineEdit;
    _palavra->setObjectName(u"agente-palavra"_s);
    _palavra->setPlaceholderText(idioma::t(u"Palavra que sempre passa"_s));
    _palavra->setFixedWidth(220);
    connect(_palavra, &QLineEdit::returnPressed, this, &AgenteEditorPage::_adicionarPalavra);
    _mensagem =
        caixaDeLinhas(u"agente-mensagem-passagem"_s,
                      idioma::t(u"Vou chamar uma pessoa da equipe para te ajudar. Já já te respondem."_s), 3,
                      500, textoDe(a, "mensagem_passagem"));
    coluna->addWidget(_secao(
        idioma::t(u"Quando passar para uma pessoa"_s),
        idioma::t(
            u"Sempre passa quando não sabe, quando o cliente pede uma pessoa ou em reclamação. Acrescente "
            u"os seus casos."_s),
        {comRotulo(idioma::t(u"Também passar quando…"_s), _quando), _fichas, _palavra,
         comContador(idioma::t(u"O que dizer ao cliente ao passar (automático)"_s), _mensagem, 500)}));

    // Tools.
    auto* ferramentas = new QWidget;
    ferramentas->setObjectName(u"agente-ferramentas"_s);
    // Left empty here: _refazerFerramentas fills it, and empties it again before each drawing.
    _ferramentas = new QVBoxLayout(ferramentas);
    _ferramentas->setContentsMargins(0, 0, 0, 0);
    _ferramentas->setSpacing(8);
    coluna->addWidget(_secao(
        idioma::t(u"Ferramentas (MCP)"_s),
        idioma::t(
            u"O agente consulta estes serviços para responder (estoque, pedidos, agenda). Só leitura, a não "
            u"ser que você libere a escrita."_s),
        {ferramentas}));

    QLabel* nota = componentes::textoSimples(
        idioma::t(u"Na primeira resposta automática do dia, o cliente vê que é um assistente virtual."_s), 12,
        c.naSuperficieVariante);
    nota->setWordWrap(true);
    coluna->addWidget(nota);
    _apagar = componentes::botao(idioma::t(u"Apagar agente"_s), "texto");
    _apagar->setObjectName(u"agente-apagar"_s);
    _apagar->setIcon(recursos::iconeDaInterface(u"lixeira"_s, c.erro));
    _apagar->setStyleSheet(u"QPushButton{color:%1;}"_s.arg(tema::css(c.erro)));
    connect(_apagar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->apagar(), u"[atendente] apagar: "_s);
    });
    coluna->addWidget(_apagar, 0, Qt::AlignLeft);
    coluna->addStretch(1);

    _refazerPerguntas();
    _refazerArquivos();
    _refazerPalavras();
    // Drawn now without a catalogue: the connector switches and the cards of the MCP servers
    // appear at once, and their tools follow when carregarFerramentas brings the catalogue.
    _refazerFerramentas();
    _atualizar();
    // The request names the agent by its id, so a new one has nothing to fetch yet.
    if (_id) assincrono::soltar(carregarFerramentas(), u"[atendente] ferramentas: "_s);
}

// Asked again for each request the page makes, so a request uses the session current at that
// moment. Without a provider in the services the session comes from MensagensApi.
SessaoDeMensagens AgenteEditorPage::_sessao() const {
    return _s.sessao ? _s.sessao() : MensagensApi::capturarSessao();
}

void AgenteEditorPage::_avisar(const QString& texto) {
    visual_mensagens::avisarMensagens(this, texto);
}

// The connection is made after caixaDeLinhas has set the value. This matters in the constructor,
// where _atualizar would otherwise run before widgets it uses, such as _apagar, exist. The
// destination list keeps the key next to the box, which stays owned by the form.
QWidget* AgenteEditorPage::_texto(const QString& chave, const QString& rotulo, const QString& ajuda,
                                  int linhas, const QString& valor, QList<Campo>& destino) {
    QPlainTextEdit* caixa = caixaDeLinhas(u"agente-"_s + chave, QString(), linhas, kMaiorCampo, valor);
    connect(caixa, &QPlainTextEdit::textChanged, this, &AgenteEditorPage::_atualizar);
    destino << Campo{chave, caixa};
    return comRotulo(rotulo, caixa, nullptr, ajuda);
}

// The controls become children of the section through its layout and are shown in the order given;
// an empty help text adds no label.
QWidget* AgenteEditorPage::_secao(const QString& titulo, const QString& ajuda, QList<QWidget*> controles) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(10);
    v->addWidget(componentes::textoSimples(titulo, 15.5, c.naSuperficie, true));
    if (!ajuda.isEmpty()) {
        QLabel* a = componentes::textoSimples(ajuda, 12.5, c.naSuperficieVariante);
        a->setWordWrap(true);
        v->addWidget(a);
    }
    for (QWidget* controle : controles)
        v->addWidget(controle);
    return w;
}

// Text made of spaces does not count, and for a question pair it is the answer that matters.
// Files, connectors switched on and MCP servers count by being there, even when no tool is ticked.
// Name, tone and rules are left out on purpose of the notice, which asks for something to answer
// with.
bool AgenteEditorPage::temInformacao() const {
    for (const Campo& f : _negocio)
        if (!f.caixa->toPlainText().trimmed().isEmpty()) return true;
    for (const Pergunta& p : _faq)
        if (!p.r.trimmed().isEmpty()) return true;
    return !_arquivos.isEmpty() || !_conectores.isEmpty() || !_mcps.isEmpty();
}

// Reads the widgets and lists as they are now and changes nothing. The id is left out because
// salvarAgente takes it apart, and the MCP servers because adicionarMcp, liberarEscritaMcp and
// removerMcp change them with requests of their own.
Json AgenteEditorPage::corpo() const {
    Json negocio = Json::object();
    for (const Campo& f : _negocio)
        negocio[f.chave.toStdString()] = json::js(f.caixa->toPlainText().trimmed());
    Json regras = Json::object();
    for (const Campo& f : _regras)
        regras[f.chave.toStdString()] = json::js(f.caixa->toPlainText().trimmed());
    Json faq = Json::array();
    // A pair needs both sides after trimming. A question without an answer stays on the page but
    // is not sent, so saving does not store it.
    for (const Pergunta& p : _faq)
        if (!p.p.trimmed().isEmpty() && !p.r.trimmed().isEmpty())
            faq.push_back(Json{{"p", json::js(p.p.trimmed())}, {"r", json::js(p.r.trimmed())}});
    // Loaded files go back as the objects they came as, including fields this page does not read.
    Json arquivos = Json::array();
    for (const Json& a : _arquivos)
        arquivos.push_back(a);
    Json r = Json::object();
    r["nome"] = json::js(_nome->text().trimmed());
    r["tom"] = json::js(_tom->text().trimmed());
    r["idioma"] = json::js(_idioma);
    r["mensagem_passagem"] = json::js(_mensagem->toPlainText().trimmed());
    r["negocio"] = negocio;
    r["regras"] = regras;
    r["faq"] = faq;
    r["arquivos"] = arquivos;
    r["passar"] =
        Json{{"quando", json::js(_quando->toPlainText().trimmed())}, {"palavras", lista(_palavras)}};
    r["conectores"] = lista(_conectores);
    // The two lists go out apart: escrita holds the connector tools released for writing, and
    // conector_ferramentas the ticked read-only ones.
    r["escrita"] = lista(_escrita);
    r["conector_ferramentas"] = lista(_leitura);
    return r;
}

// Brings title, notice and buttons in line with the state. It rebuilds no rows, so it can run on
// each key typed without taking the focus or the cursor from a field. Code that changes _id,
// _salvando or something temInformacao looks at has to call it.
void AgenteEditorPage::_atualizar() {
    _titulo->setText(_id ? idioma::t(u"Editar agente"_s) : idioma::t(u"Novo agente"_s));
    _semInformacao->setVisible(!temInformacao());
    _apagar->setVisible(_id.has_value());
    // At 520 pixels or more the button with text shows, at 519 the icon alone.
    const bool largo = width() >= 520;
    _testar->setVisible(largo);
    _testarIcone->setVisible(!largo);
    // A click during a save is kept out. With a new agent, a second save started before the first
    // answer would still have no id to send.
    _testar->setEnabled(!_salvando);
    _testarIcone->setEnabled(!_salvando);
    _salvar->setEnabled(!_salvando);
}

// The choice between the two test buttons depends on the width, so it is made again after each
// resize.
void AgenteEditorPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _atualizar();
}

// Flag and buttons change together through here, so a save that ends in an error gives the buttons
// back as well.
void AgenteEditorPage::_definirSalvando(bool sim) {
    _salvando = sim;
    _atualizar();
}

// Draws one card for each entry of _faq. The handlers of a card remember its index, not its entry,
// so adding or removing an entry must be followed by a rebuild, or later cards would write to the
// wrong one. Typing goes straight to the list and needs no rebuild.
void AgenteEditorPage::_refazerPerguntas() {
    componentes::esvaziar(_perguntas);
    const tema::Cores& c = tema::atual().cores();
    for (int i = 0; i < _faq.size(); ++i) {
        QFrame* cartao = cartaoBaixo(u"agente-faq-"_s + QString::number(i));
        auto* h = new QHBoxLayout(cartao);
        h->setContentsMargins(12, 10, 6, 10);
        auto* v = new QVBoxLayout;
        v->setSpacing(6);
        auto* p = new QLineEdit(_faq[i].p);
        p->setObjectName(u"agente-faq-p-"_s + QString::number(i));
        p->setPlaceholderText(idioma::t(u"Pergunta"_s));
        p->setMaxLength(kMaiorCampo);
        QPlainTextEdit* r = caixaDeLinhas(u"agente-faq-r-"_s + QString::number(i), idioma::t(u"Resposta"_s),
                                          4, kMaiorCampo, _faq[i].r);
        // The bound matters between a removal and the rebuild that is queued after it: with three
        // entries, removing the first leaves two, while the third card still holds index 2.
        connect(p, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (i < _faq.size()) _faq[i].p = t;
        });
        // The answer refreshes the page because temInformacao looks at it; the question above has
        // no part in that and just updates its entry.
        connect(r, &QPlainTextEdit::textChanged, this, [this, i, r] {
            if (i < _faq.size()) _faq[i].r = r->toPlainText();
            _atualizar();
        });
        v->addWidget(p);
        v->addWidget(r);
        h->addLayout(v, 1);
        QToolButton* tirar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Remover"_s));
        tirar->setObjectName(u"agente-faq-remover-"_s + QString::number(i));
        connect(tirar, &QToolButton::clicked, this, [this, i] {
            if (i >= _faq.size()) return;
            _faq.removeAt(i);
            // The card that held the button goes once this click has returned.
            QPointer<AgenteEditorPage> eu(this);
            QMetaObject::invokeMethod(
                this,
                [eu] {
                    if (!eu) return;
                    eu->_refazerPerguntas();
                    eu->_atualizar();
                },
                Qt::QueuedConnection);
        });
        h->addWidget(tirar, 0, Qt::AlignTop);
        Q_UNUSED(c);
        _perguntas->addWidget(cartao);
    }
}

// Draws one row for each entry of _arquivos. As with the questions, the remove button holds an
// index, so the rows must be drawn again whenever the list changes.
void AgenteEditorPage::_refazerArquivos() {
    componentes::esvaziar(_listaDeArquivos);
    const tema::Cores& c = tema::atual().cores();
    for (int i = 0; i < _arquivos.size(); ++i) {
        const Json& a = _arquivos[i];
        QFrame* linha = cartaoBaixo(u"agente-arquivo-"_s + QString::number(i));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(12, 8, 6, 8);
        h->addWidget(componentes::iconeFixo(u"documento"_s, c.naSuperficieVariante, 20));
        auto* v = new QVBoxLayout;
        v->setSpacing(1);
        v->addWidget(
            componentes::textoSimples(textoDe(a, "nome"), tema::Papel::tituloDeLista, c.naSuperficie));
        // The size shown is the length of the extracted text kept in the agent, not the size of
        // the file on disk.
        QLabel* n = componentes::textoSimples(QString::number(textoDe(a, "texto").size()) + u' ' +
                                                  idioma::t(u"caracteres"_s),
                                              tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        n->setObjectName(u"agente-arquivo-tamanho"_s);
        v->addWidget(n);
        h->addLayout(v, 1);
        QToolButton* tirar = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Remover"_s));
        tirar->setObjectName(u"agente-arquivo-remover-"_s + QString::number(i));
        connect(tirar, &QToolButton::clicked, this, [this, i] {
            if (i >= _arquivos.size()) return;
            // The list changes at once and the rows follow in a later turn of the event loop,
            // because esvaziar clears the row holding the button whose click is still running. A
            // save in between already leaves the file out.
            _arquivos.removeAt(i);
            QPointer<AgenteEditorPage> eu(this);
            QMetaObject::invokeMethod(
                this,
                [eu] {
                    if (!eu) return;
                    eu->_refazerArquivos();
                    eu->_atualizar();
                },
                Qt::QueuedConnection);
        });
        h->addWidget(tirar);
        _listaDeArquivos->addWidget(linha);
    }
}

// Empties the flow layout by hand: takeAt gives up the layout item but does not delete the widget
// in it, so both are released here. The chips go by deleteLater, after events still pending for
// them.
void AgenteEditorPage::_refazerPalavras() {
    QLayout* fluxo = _fichas->layout();
    while (QLayoutItem* item = fluxo->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    for (const QString& palavra : std::as_const(_palavras)) {
        auto* ficha = new QPushButton(semE(palavra) + u"  ✕"_s);
        ficha->setObjectName(u"agente-palavra-"_s + palavra);
        ficha->setToolTip(idioma::t(u"Remover"_s));
        ficha->setCursor(Qt::PointingHandCursor);
        ficha->setStyleSheet(u"QPushButton{border:1px solid %1;border-radius:14px;padding:4px 10px;color:%2;"
                             u"background:%3;}"_s.arg(tema::css(c.contorno), tema::css(c.naSuperficie),
                                                      tema::css(c.containerMaisBaixo)));
        // Removes by the word itself, not by position, so the handler stays right whatever else
        // has been added or removed. The rebuild is queued since it deletes the chip being
        // clicked. No _atualizar follows, as the words have no part in temInformacao.
        connect(ficha, &QPushButton::clicked, this, [this, palavra] {
            _palavras.removeAll(palavra);
            QPointer<AgenteEditorPage> eu(this);
            QMetaObject::invokeMethod(
                this,
                [eu] {
                    if (eu) eu->_refazerPalavras();
                },
                Qt::QueuedConnection);
        });
        fluxo->addWidget(ficha);
    }
    // With no words the container is hidden, so it leaves no gap in the section.
    _fichas->setVisible(!_palavras.isEmpty());
}

// Trimmed and lowered before the comparison, so Reembolso typed after reembolso adds nothing. The
// box is cleared in that case too. A word joins the list on Enter; corpo reads the list and not
// this box.
void AgenteEditorPage::_adicionarPalavra() {
    const QString p = _palavra->text().trimmed().toLower();
    if (!p.isEmpty() && !_palavras.contains(p)) {
        _palavras << p;
        _refazerPalavras();
    }
    _palavra->clear();
}

// Joins three sources: the account's connectors from the shared state, the agent's own choices
// from the member lists, and the tools from the last catalogue fetched. Connectors are matched
// with the catalogue by slug and MCP servers by id. The section is drawn anew on each call, so
// choices have to be in the lists before it runs.
void AgenteEditorPage::_refazerFerramentas() {
    componentes::esvaziar(_ferramentas);
    const tema::Cores& c = tema::atual().cores();
    QPointer<AgenteEditorPage> eu(this);
    // Without a state the page behaves as for an account with no connector and shows the same
    // hint.
    const QList<Json> conectores = _s.estado ? _s.estado->conectores() : QList<Json>();
    if (conectores.isEmpty()) {
        QLabel* n = componentes::textoSimples(
            idioma::t(u"Nenhum serviço conectado na sua conta. Conecte em Personalizar › Conexões."_s), 12.5,
            c.naSuperficieVariante);
        n->setObjectName(u"agente-sem-conectores"_s);
        n->setWordWrap(true);
        _ferramentas->addWidget(n);
    }
    // Before the first catalogue arrives, or when fetching it failed, both lists are empty:
    // switches and cards are drawn, just without tools.
    const QList<Json> doCatalogo = _catalogo ? objetosDe(*_catalogo, "conectores") : QList<Json>();
    const QList<Json> proprios = _catalogo ? objetosDe(*_catalogo, "proprios") : QList<Json>();
    for (const Json& conector : conectores) {
        if (!conector.is_object()) continue;
        const QString slug = textoDe(conector, "slug");
        auto* linha = new QWidget;
        linha->setObjectName(u"agente-conector-"_s + slug);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        auto* v = new QVBoxLayout;
        v->setSpacing(1);
        v->addWidget(
            componentes::textoSimples(textoDe(conector, "nome"), tema::Papel::tituloDeLista, c.naSuperficie));
        QLabel* sub = componentes::textoSimples(
            idioma::t(u"Conector pessoal: escolha uma por uma o que o agente pode usar."_s),
            tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        sub->setWordWrap(true);
        v->addWidget(sub);
        h->addLayout(v, 1);
        auto* chave = new Interruptor;
        chave->setObjectName(u"agente-conector-chave-"_s + slug);
        chave->setChecked(_conectores.contains(slug));
        connect(chave, &Interruptor::toggled, this, [this, slug](bool ligado) {
            // Switching off keeps the tools ticked: they are saved with the agent.
            if (ligado && !_conectores.contains(slug)) _conectores << slug;
            if (!ligado) _conectores.removeAll(slug);
            // Switching on or off changes which tools are listed below, so the section is redrawn.
            // This waits until the signal has returned, because the redraw removes the switch that
            // sent it.
            QPointer<AgenteEditorPage> eu(this);
            QMetaObject::invokeMethod(
                this,
                [eu] {
                    if (!eu) return;
                    eu->_refazerFerramentas();
                    eu->_atualizar();
                },
                Qt::QueuedConnection);
        });
        h->addWidget(chave);
        _ferramentas->addWidget(linha);
        // The tools of a connector are listed while it is switched on. Its ticks stay in _leitura
        // and _escrita meanwhile, so switching it on again brings them back.
        if (!_conectores.contains(slug)) continue;
        for (const Json& entrada : doCatalogo) {
            if (textoDe(entrada, "slug") != slug) continue;
            for (const Json& f : objetosDe(entrada, "ferramentas")) {
                const QString nome = textoDe(f, "nome");
                const Json* l = json::campo(f, "leitura");
                // A tool counts as read-only just when the catalogue says so with a boolean true.
                // A missing field, or a value of another type, puts it among the tools whose
                // writing must be released.
                const bool leitura = l && l->is_boolean() && l->get<bool>();
                auto* marca =
                    new QCheckBox(semE(nomeCurto(nome)) + u"  ·  "_s +
                                  (leitura ? idioma::t(u"leitura"_s) : idioma::t(u"liberar escrita"_s)));
                marca->setObjectName(u"agente-conector-ferramenta-"_s + nome);
                // The tick is kept in one of two lists according to the kind of tool, under its
                // full name and not the short one shown. The handler below must choose by the same
                // flag, or a tick would be read from one list and written to the other.
                marca->setChecked(leitura ? _leitura.contains(nome) : _escrita.contains(nome));
                marca->setStyleSheet(
                    u"QCheckBox{margin-left:16px;color:%1;}"_s.arg(tema::css(c.naSuperficie)));
                // Changes the list alone: the box already shows its new state, so no redraw is
                // needed. The server learns of it when the agent is saved.
                connect(marca, &QCheckBox::toggled, this, [this, nome, leitura](bool sim) {
                    QStringList& conjunto = leitura ? _leitura : _escrita;
                    if (sim && !conjunto.contains(nome)) conjunto << nome;
                    if (!sim) conjunto.removeAll(nome);
                });
                _ferramentas->addWidget(marca);
            }
        }
    }
    for (const Json& mcp : std::as_const(_mcps)) {
        const QString id = textoDe(mcp, "id");
        QFrame* cartao = cartaoBaixo(u"agente-mcp-"_s + id);
        auto* v = new QVBoxLayout(cartao);
        v->setContentsMargins(12, 8, 8, 10);
        v->setSpacing(6);
        auto* topo = new QHBoxLayout;
        topo->addWidget(componentes::iconeFixo(u"servidor"_s, c.naSuperficieVariante, 18));
        QLabel* t = componentes::textoSimples({}, 13.5, c.naSuperficie, true);
        t->setObjectName(u"agente-mcp-titulo"_s);
        const QString inteiro = textoDe(mcp, "nome") + u"  ·  "_s + textoDe(mcp, "url");
        // Name and address are cut with an ellipsis at 560 pixels in this label's font; the
        // tooltip carries them whole.
        t->setText(t->fontMetrics().elidedText(inteiro, Qt::ElideRight, 560));
        // Qt draws a tooltip that looks like markup as rich text, so the characters of a tag are
        // escaped first.
        t->setToolTip(inteiro.toHtmlEscaped());
        topo->addWidget(t, 1);
        QToolButton* tirar = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Remover"_s));
        tirar->setObjectName(u"agente-mcp-remover-"_s + id);
        connect(tirar, &QToolButton::clicked, this, [eu, id] {
            if (eu) assincrono::soltar(eu->removerMcp(id), u"[atendente] mcp: "_s);
        });
        topo->addWidget(tirar);
        v->addLayout(topo);
        // Stays empty until the catalogue has an entry with this id. The card then has its title
        // and remove button but no tools or error, as for a server added a moment ago.
        std::optional<Json> entrada;
        for (const Json& e : proprios)
            if (textoDe(e, "id") == id) entrada = e;
        if (entrada && json::campo(*entrada, "erro")) {
            const QString doServidor = textoDe(*entrada, "erro");
            QLabel* erro = componentes::textoSimples(idioma::t(doServidor), 12.5, c.erro);
            erro->setObjectName(u"agente-mcp-erro"_s);
            erro->setWordWrap(true);
            v->addWidget(erro);
        }
        // Which tools may write is read from the catalogue, not from a list of the page: for MCP
        // servers the server's record decides, while connector ticks wait in the page to be saved.
        const QStringList escrita = entrada ? textosDe(*entrada, "escrita") : QStringList();
        for (const Json& f : entrada ? objetosDe(*entrada, "ferramentas") : QList<Json>()) {
            const QString nome = textoDe(f, "nome");
            const Json* l = json::campo(f, "leitura");
            const bool leitura = l && l->is_boolean() && l->get<bool>();
            auto* linha = new QHBoxLayout;
            linha->addWidget(
                componentes::iconeFixo(leitura ? u"olho"_s : u"editar"_s, c.naSuperficieVariante, 16));
            linha->addWidget(componentes::textoSimples(nome, 13, c.naSuperficie), 1);
            if (leitura) {
                linha->addWidget(
                    componentes::textoSimples(idioma::t(u"leitura"_s), 12, c.naSuperficieVariante));
            } else {
                linha->addWidget(
                    componentes::textoSimples(idioma::t(u"liberar escrita"_s), 12, c.naSuperficieVariante));
                auto* chave = new Interruptor;
                chave->setObjectName(u"agente-mcp-escrita-"_s + nome);
                chave->setChecked(escrita.contains(nome));
                connect(chave, &Interruptor::clicked, this, [eu, id, nome, chave](bool sim) {
                    // The switch shows the server's position: it moves once the catalogue says so.
                    const QSignalBlocker calado(chave);
                    // The value sim is the position just asked for. Turning on from off gives
                    // true, so the switch is put back to false and the request below carries true.
                    // On success the reload redraws it as on; on failure it already shows the
                    // right position. The blocker keeps this step back from reaching listeners.
                    chave->setChecked(!sim);
                    if (eu) assincrono::soltar(eu->liberarEscritaMcp(id, nome, sim), u"[atendente] mcp: "_s);
                });
                linha->addWidget(chave);
            }
            v->addLayout(linha);
        }
        _ferramentas->addWidget(cartao);
    }
    // Offered for a new agent as well, since adicionarMcp saves it first when it has no id.
    QPushButton* ligar = componentes::botao(idioma::t(u"Ligar o servidor MCP do seu negócio"_s), "texto");
    ligar->setObjectName(u"agente-mcp-adicionar"_s);
    ligar->setIcon(recursos::iconeDaInterface(u"link"_s, c.primaria));
    connect(ligar, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->adicionarMcp(), u"[atendente] mcp: "_s);
    });
    _ferramentas->addWidget(ligar, 0, Qt::AlignLeft);
}

// With fechar the page reports success and is done; without it the page stays and shows a notice,
// which is how testar and adicionarMcp use it. Errors are shown here and not passed on, so those
// callers look at _id afterwards to learn whether there is an agent to work with.
QCoro::Task<> AgenteEditorPage::salvar(bool fechar) {
    // The name is the one field required, and the test comes before the request, so nothing is
    // sent without it.
    if (_nome->text().trimmed().isEmpty()) {
        _avisar(idioma::t(u"Dê um nome ao agente."_s));
        co_return;
    }
    if (!_s.estado) co_return;
    QPointer<AgenteEditorPage> eu(this);
    _definirSalvando(true);
    try {
        // The body is gathered before the wait begins. What is typed while the request is under
        // way stays on the page but belongs to the next save.
        const Json resposta = co_await _s.estado->salvarAgente(_sessao(), _id, corpo());
        if (!eu) co_return;
        // A new agent is stored once the server names it.
        if (const QString id = textoDe(resposta, "id"); !id.isEmpty()) _id = id;
        if (fechar) {
            // The flag is dropped before the signal, because a listener may close the page in
            // answer to it. Returning right after keeps the lines below from touching the page.
            _salvando = false;
            Q_EMIT fechou(true);
            co_return;
        }
        _avisar(idioma::t(u"Agente salvo."_s));
    } catch (...) {
        // An error can also arrive after the page has gone, so this path needs its own test of the
        // pointer.
        if (eu) _avisar(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
    if (eu) _definirSalvando(false);
}

// Asks first and deletes only on a clear yes. A new agent has no id and nothing on the server to
// delete.
QCoro::Task<> AgenteEditorPage::apagar() {
    if (!_id || !_s.estado) co_return;
    QPointer<AgenteEditorPage> eu(this);
    const std::optional<QVariant> sim = co_await chat_do_site::_dialogoDoChatSite(
        this, u"agente-apagar-confirmacao"_s, idioma::t(u"Apagar este agente?"_s),
        idioma::t(u"As caixas que usavam este agente voltam para Desligado. Os aprendizados dele somem."_s),
        {{idioma::t(u"Cancelar"_s), false, false}, {idioma::t(u"Apagar"_s), true, true}});
    // A dialog closed without an answer gives no value, and Cancel gives false; both end here. The
    // id is tested again because it is used after the wait.
    if (!eu || !sim || !sim->toBool() || !_id) co_return;
    try {
        co_await _s.estado->apagarAgente(_sessao(), *_id);
        // Deletion reports true just as a save does, so the caller of abrir learns that something
        // changed, not which of the two it was.
        if (eu) Q_EMIT fechou(true);
    } catch (...) {
        if (eu) _avisar(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// Picks a file, reads its text on this computer and adds it to the list. Nothing is sent at this
// point: the text goes with the next save.
QCoro::Task<> AgenteEditorPage::adicionarArquivo() {
    QPointer<AgenteEditorPage> eu(this);
    // The services can bring their own chooser; otherwise the system's file dialog is used. Both
    // give an optional path, empty when the person cancels.
    auto escolher =
        _s.escolherArquivo ? _s.escolherArquivo : [](QWidget* pai) -> QCoro::Task<std::optional<QString>> {
        const QString c = QFileDialog::getOpenFileName(pai);
        if (c.isEmpty()) co_return std::nullopt;
        co_return c;
    };
    const std::optional<QString> caminho = co_await escolher(this);
    if (!eu || !caminho || caminho->isEmpty()) co_return;
    // A copy of its own for the reading task, which runs on another thread and must not lean on
    // the page.
    const QString c = *caminho;
    // Read on this computer, off the interface thread; the reader refuses past its ceiling.
    const Documentos::Leitura leitura =
        co_await nucleo::executar([c](nucleo::Andamento&) { return Documentos::ler(c); });
    if (!eu) co_return;
    if (leitura.ok()) {
        // Keeps the file's name without its folders, and the trimmed text. Names are not compared,
        // so choosing the same file twice adds two entries.
        _arquivos << Json{{"nome", json::js(QFileInfo(c).fileName())},
                          {"texto", json::js(leitura.texto.trimmed())}};
        _refazerArquivos();
        _atualizar();
        co_return;
    }
    // The reader's reason is optional; it is translated and added when there is one.
    _avisar(idioma::t(u"Não consegui ler este arquivo"_s) + u": "_s +
            (leitura.motivo ? idioma::t(*leitura.motivo) : QString()));
}

// Saves before testing because the trial runs on the server, against the agent stored under this
// id and not against what is in the form. Without an id after the save there is nothing to test.
QCoro::Task<> AgenteEditorPage::testar() {
    QPointer<AgenteEditorPage> eu(this);
    co_await salvar(false);
    if (!eu || !_id || _id->isEmpty()) co_return;
    // The panel works with copies of the id and the session and captures no pointer to the page,
    // so its requests do not depend on the page's state.
    const QString id = *_id;
    const SessaoDeMensagens sessao = _sessao();
    co_await largura::abrirPainel(
        this,
        [id, sessao](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            auto* w = new QWidget;
            w->setObjectName(u"agente-teste"_s);
            w->setStyleSheet(estiloDeCamposDoDialogo(u"agente-teste"_s));
            auto* v = new QVBoxLayout(w);
            v->setContentsMargins(20, 18, 20, 18);
            v->setSpacing(10);
            v->addWidget(componentes::textoSimples(idioma::t(u"Testar o agente"_s),
                                                   tema::Papel::tituloDeDialogo, c.naSuperficie, true));
            QLabel* explica = componentes::textoSimples(
                idioma::t(u"Escreva como se fosse um cliente. Nada é enviado a ninguém."_s), 12.5,
                c.naSuperficie);
            explica->setWordWrap(true);
            v->addWidget(explica);
            QPlainTextEdit* pergunta = caixaDeLinhas(
                u"agente-teste-pergunta"_s, idioma::t(u"Ex.: Quanto custa a entrega?"_s), 4, kMaiorCampo, {});
            v->addWidget(pergunta);
            auto* andamento = new QProgressBar;
            andamento->setObjectName(u"agente-teste-andamento"_s);
            // A range of 0 to 0 makes the bar show activity without a measure, as the time an
            // answer takes is not known.
            andamento->setRange(0, 0);
            andamento->setTextVisible(false);
            andamento->setFixedHeight(4);
            andamento->hide();
            v->addWidget(andamento);
            auto* resultado = new QLabel;
            resultado->setObjectName(u"agente-teste-resultado"_s);
            // The reply is shown as plain text, so markup in it appears as written and is not
            // interpreted.
            resultado->setTextFormat(Qt::PlainText);
            resultado->setWordWrap(true);
            resultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
            resultado->setStyleSheet(
                u"QLabel#agente-teste-resultado{background:%1;color:%2;border-radius:10px;"
                u"padding:10px;}"_s.arg(tema::css(c.containerMaisAlto), tema::css(c.naSuperficie)));
            resultado->hide();
            v->addWidget(resultado);
            v->addStretch(1);
            auto* botoes = new QHBoxLayout;
            botoes->addStretch(1);
            QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s));
            fechar->setObjectName(u"agente-teste-fechar"_s);
            QPushButton* testar = componentes::botao(idioma::t(u"Testar"_s), "preenchido");
            testar->setObjectName(u"agente-teste-enviar"_s);
            botoes->addWidget(fechar);
            botoes->addWidget(testar);
            v->addLayout(botoes);
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(fechar, &QPushButton::clicked, w, [pp] {
                if (pp) pp->fechar();
            });
            QPointer<QWidget> vivo(w);
            // Captures the widget pointers and the guards by value. The connection's context is w,
            // so the handler goes away with the dialog's content.
            QObject::connect(testar, &QPushButton::clicked, w, [=] {
                andamento->show();
                testar->setEnabled(false);
                const QString texto = pergunta->toPlainText();
                // The coroutine takes what it needs as parameters and captures nothing. The lambda
                // object is gone at the end of this statement, while parameters are copied into
                // the coroutine's frame and last through the wait; captures would be left
                // dangling.
                assincrono::soltar(
                    [](QPointer<QWidget> vivo, SessaoDeMensagens sessao, QString id, QString texto,
                       QProgressBar* andamento, QPushButton* testar, QLabel* resultado) -> QCoro::Task<> {
                        QString mostrado;
                        try {
                            const Json r = co_await MensagensApi::pedir(
                                sessao, u"POST"_s,
                                u"/atendente/agentes/"_s + MensagensApi::segmento(id) + u"/testar"_s,
                                Json{{"pergunta", json::js(texto)}}, std::nullopt, kPrazoDoTesteMs);
                            mostrado = textoDoTeste(r);
                        } catch (...) {
                            mostrado = mensagens_api::textoDoErroDeMensagens(std::current_exception());
                        }
                        // A dialog closed meanwhile drops the result.
                        if (!vivo) co_return;
                        // The bar, the button and the label are plain pointers to children of the
                        // widget guarded by vivo, so the test above has to come before their first
                        // use. Success and failure both pass here, which gives the button back in
                        // either case.
                        andamento->hide();
                        testar->setEnabled(true);
                        resultado->setText(mostrado);
                        resultado->show();
                    }(vivo, sessao, id, texto, andamento, testar, resultado),
                    u"[atendente] teste: "_s);
            });
            return w;
        },
        largura::OpcoesDoPainel{.largura = 440, .altura = 460});
}

// Fetches the tools of the connectors and MCP servers and redraws the section. It runs when a
// stored agent is opened and after each change to a server. A failure is silent, so the section
// goes on showing what was last known.
QCoro::Task<> AgenteEditorPage::carregarFerramentas() {
    if (!_id || _id->isEmpty()) co_return;
    QPointer<AgenteEditorPage> eu(this);
    try {
        const Json r = co_await MensagensApi::pedir(
            _sessao(), u"GET"_s, u"/atendente/agentes/"_s + MensagensApi::segmento(*_id) + u"/ferramentas"_s,
            std::nullopt, std::nullopt, kPrazoDasFerramentasMs);
        if (!eu) co_return;
        // The new catalogue replaces the old one whole. The redraw is enough, with no _atualizar,
        // because temInformacao does not look at the catalogue.
        _catalogo = r;
        _refazerFerramentas();
    } catch (...) {
        // The previous catalogue stays.
    }
}

// Goes in three steps: make sure the agent has an id, ask for the address, token and name in a
// panel, then register the server and reload the tools.
QCoro::Task<> AgenteEditorPage::adicionarMcp() {
    QPointer<AgenteEditorPage> eu(this);
    // The request's path holds the agent's id, so a new agent is saved first. When that save fails
    // its notice has already been shown, and the panel does not open.
    if (!_id || _id->isEmpty()) {
        co_await salvar(false);
        if (!eu || !_id || _id->isEmpty()) co_return;
    }
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            auto* w = new QWidget;
            w->setObjectName(u"agente-mcp-dialogo"_s);
            w->setStyleSheet(estiloDeCamposDoDialogo(u"agente-mcp-dialogo"_s));
            auto* v = new QVBoxLayout(w);
            v->setContentsMargins(20, 18, 20, 18);
            v->setSpacing(10);
            v->addWidget(componentes::textoSimples(idioma::t(u"Servidor MCP do seu negócio"_s),
                                                   tema::Papel::tituloDeDialogo, c.naSuperficie, true));
            QLabel* explica = componentes::textoSimples(
                idioma::t(
                    u"O agente usa só as ferramentas de leitura. Ferramenta que muda algo só entra se você "
                    u"liberar uma por uma."_s),
                12.5, c.naSuperficie);
            explica->setWordWrap(true);
            v->addWidget(explica);
            auto* url = linhaComTeto(u"agente-mcp-url"_s, {}, 2000, u"https://"_s);
            auto* token = linhaComTeto(u"agente-mcp-token"_s, {}, 4000, {});
            // The token is shown masked, and the hints tell on-screen keyboards that it is
            // sensitive and not to predict or capitalise it.
            token->setEchoMode(QLineEdit::Password);
            token->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                       Qt::ImhNoAutoUppercase);
            auto* nome = linhaComTeto(u"agente-mcp-nome"_s, {}, 120, {});
            v->addWidget(comRotulo(idioma::t(u"Endereço (https)"_s), url));
            v->addWidget(comRotulo(idioma::t(u"Token (opcional)"_s), token));
            v->addWidget(comRotulo(idioma::t(u"Nome"_s), nome));
            QLabel* erro = componentes::textoSimples({}, 12.5, c.erro);
            erro->setObjectName(u"agente-mcp-problema"_s);
            erro->setWordWrap(true);
            erro->hide();
            v->addWidget(erro);
            v->addStretch(1);
            auto* botoes = new QHBoxLayout;
            botoes->addStretch(1);
            QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
            QPushButton* conectar = componentes::botao(idioma::t(u"Conectar"_s), "preenchido");
            conectar->setObjectName(u"agente-mcp-conectar"_s);
            botoes->addWidget(cancelar);
            botoes->addWidget(conectar);
            v->addLayout(botoes);
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(cancelar, &QPushButton::clicked, w, [pp] {
                if (pp) pp->fechar();
            });
            QObject::connect(conectar, &QPushButton::clicked, w, [=] {
                // The token is a bearer credential: it goes only to an https address.
                if (!enderecoSeguro(url->text())) {
                    // The panel stays open with what was typed, so the address can be corrected
                    // without entering the token again.
                    erro->setText(idioma::t(u"Use um endereço https:// completo."_s));
                    erro->show();
                    return;
                }
                // Address, token and name travel as a list in this order and are read back by
                // position after the panel closes; a change here has to be made there too.
                if (pp)
                    pp->fechar(QVariant(
                        QStringList{url->text().trimmed(), token->text().trimmed(), nome->text().trimmed()}));
            });
            return w;
        },
        largura::OpcoesDoPainel{.largura = 420, .altura = 470});
    if (!eu || !r || !_id) co_return;
    const QStringList campos = r->toStringList();
    // A result that is not the full list of three, as from a panel closed without connecting, ends
    // here before a request is made.
    if (campos.size() != 3) co_return;
    try {
        const Json resposta = co_await MensagensApi::pedir(
            _sessao(), u"POST"_s, u"/atendente/agentes/"_s + MensagensApi::segmento(*_id) + u"/mcp"_s,
            Json{{"url", json::js(campos[0])}, {"token", json::js(campos[1])}, {"nome", json::js(campos[2])}},
            std::nullopt, kPrazoDasFerramentasMs);
        if (!eu) co_return;
        // What joins the list is the server's own record, whose id the card's remove button and
        // write switches use later. An answer without such an object adds no card.
        if (const Json* mcp = json::campo(resposta, "mcp"); mcp && mcp->is_object()) _mcps << *mcp;
        // Drawn twice: now, so the new server's card appears with its title, and again by
        // carregarFerramentas once the tools are known. The notice at the top changes in between,
        // as a server counts as information.
        _refazerFerramentas();
        _atualizar();
        co_await carregarFerramentas();
    } catch (...) {
        if (eu) _avisar(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// Sends the server's whole list of released tools, not the single change. With a, b in the
// catalogue, releasing c sends a, b, c and withdrawing a sends b. The names are taken by value
// because the coroutine outlives the click that started it and the card that held them.
QCoro::Task<> AgenteEditorPage::liberarEscritaMcp(QString mcp, QString ferramenta, bool liberar) {
    if (!_id) co_return;
    QPointer<AgenteEditorPage> eu(this);
    QStringList escrita;
    if (_catalogo)
        for (const Json& e : objetosDe(*_catalogo, "proprios"))
            if (textoDe(e, "id") == mcp) escrita = textosDe(e, "escrita");
    if (liberar && !escrita.contains(ferramenta)) escrita << ferramenta;
    if (!liberar) escrita.removeAll(ferramenta);
    try {
        co_await MensagensApi::pedir(_sessao(), u"PATCH"_s,
                                     u"/atendente/agentes/"_s + MensagensApi::segmento(*_id) + u"/mcp/"_s +
                                         MensagensApi::segmento(mcp),
                                     Json{{"escrita", lista(escrita)}});
        if (!eu) co_return;
        // The page keeps no change of its own: the reload brings the list the server now holds,
        // and the redraw moves the switch to it.
        co_await carregarFerramentas();
    } catch (...) {
        if (eu) _avisar(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// The card goes after the server has accepted the removal; on an error it stays and the notice
// tells why. The id is taken by value since the redraw deletes the button whose handler holds the
// original.
QCoro::Task<> AgenteEditorPage::removerMcp(QString mcp) {
    if (!_id) co_return;
    QPointer<AgenteEditorPage> eu(this);
    try {
        co_await MensagensApi::pedir(_sessao(), u"DELETE"_s,
                                     u"/atendente/agentes/"_s + MensagensApi::segmento(*_id) + u"/mcp/"_s +
                                         MensagensApi::segmento(mcp));
        if (!eu) co_return;
        // Matched by id and not by position, as the list may have changed while the request was
        // under way.
        _mcps.erase(std::remove_if(_mcps.begin(), _mcps.end(),
                                   [&](const Json& m) { return textoDe(m, "id") == mcp; }),
                    _mcps.end());
        _refazerFerramentas();
        // Removing the last server can leave the agent without information, and the notice at the
        // top then has to come back.
        _atualizar();
        co_await carregarFerramentas();
    } catch (...) {
        if (eu) _avisar(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// Shows the editor in a panel and waits for it to close. The true or false of the page's fechou
// signal becomes the panel's result.
QCoro::Task<bool> AgenteEditorPage::abrir(QWidget* contexto, ServicosDoAgente servicos,
                                          std::optional<Json> agente) {
    largura::OpcoesDoPainel forma;
    forma.largura = 1000;
    forma.altura = 1000;
    // Typed work is not dropped by a stray click beside the page.
    forma.dispensavel = false;
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        contexto,
        [servicos, agente](largura::Painel& painel) -> QWidget* {
            auto* pagina = new AgenteEditorPage(servicos, agente);
            // The signal can come from a coroutine that ends late, so the panel is reached through
            // a guarded pointer.
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(pagina, &AgenteEditorPage::fechou, pagina, [pp](bool salvo) {
                if (pp) pp->fechar(QVariant(salvo));
            });
            return pagina;
        },
        forma);
    // A panel closed without a value counts as false, the same as leaving by the back button.
    co_return r && r->toBool();
}
