/*
 * Turns the tool calls and the run record of one answer into a vertical stack of cards. The
 * constructor and atualizar share one path: _cartoesDe works out which cards the entries call for,
 * and _daTarefa and _dasEdicoes reshape the entries for the cards that need them. The host hands
 * new entries to atualizar first and builds another stack when it answers false. Open flags
 * outlive a rebuilt stack because they sit in the shared EstadoDasSanfonas, under keys derived
 * from the message id. The free functions before the widgets turn raw records and tool output into
 * text and steps.
 */
#include "ui/chat/sanfona_de_acoes.h"

#include "core/base/assincrono.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/tema.h"
#include "ui/chat/entrega_da_tarefa.h"
#include "ui/mensagem/respostas_intercaladas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chat_page {

// Any stage other than the three listed gives an empty list, even when the record has pending
// items. The proof is read only when the record itself lists nothing pending, so the two sources
// are never mixed.
QStringList motivosDaParada(const ExecucaoDaTarefa& execucao) {
    static const QStringList paradas = {u"bloqueada"_s, u"falhou"_s, u"cancelada"_s};
    if (!paradas.contains(execucao.etapaEfetiva())) return {};
    QStringList fontes = execucao.pendencias();
    if (fontes.isEmpty())
        if (const std::optional<ComprovanteDaTarefa> prova = execucao.comprovante())
            fontes = prova->falhas + prova->pendencias;
    QStringList r;
    for (const QString& f : fontes) {
        const QString texto = ConclusaoDeterministica::paraPessoa(f);
        // Duplicates are compared after the rewording, since two different raw items may come out
        // as the same sentence. The first one keeps its place.
        if (!texto.isEmpty() && !r.contains(texto)) r << texto;
    }
    return r;
}

// Whether the call succeeded is not asked here: the tool's name and a difference that is not blank
// decide alone.
bool acaoEhEdicaoDeArquivo(const AcaoDaIa& acao) {
    static const QStringList ferramentas = {u"escrever_arquivo"_s, u"editar_arquivo"_s, u"aplicar_patch"_s,
                                            u"remover_arquivo"_s};
    return !acao.diferenca().trimmed().isEmpty() && ferramentas.contains(acao.ferramenta());
}

QString caminhoDeAreaParaExibicao(const QString& texto) {
    if (!texto.contains(u"areas_de_tarefa"_s, Qt::CaseInsensitive)) return texto;
    // The marker "/areas_de_tarefa/<area>/" is found first; what goes is the line from its
    // start (or from the end of the previous marker on that line) to the marker's end. A
    // pattern that searched for the line start lazily from every position took seconds on a
    // long line with an incomplete path.
    static const QRegularExpression marcador(uR"([\\/]areas_de_tarefa[\\/][^\\/\r\n]+[\\/])"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const QString troca =
        idioma::t(u"Área temporária do Lumora"_s) + u" → "_s + idioma::t(u"Projeto"_s) + u"/"_s;
    QString saida;
    qsizetype ultimo = 0;
    for (auto it = marcador.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype inicio = m.capturedStart();
        // Walks back from the marker to the line's start, or to the end of the previous marker.
        // The bound on ultimo keeps the index valid and stops text from being copied or scanned
        // twice. For "ver C:\x\areas_de_tarefa\a1\src\m.cpp" the walk reaches 0, so "ver C:\x"
        // goes as well and the result ends in "Projeto/src\m.cpp".
        while (inicio > ultimo && texto.at(inicio - 1) != u'\n' && texto.at(inicio - 1) != u'\r')
            --inicio;
        saida += QStringView(texto).mid(ultimo, inicio - ultimo);
        saida += troca;
        ultimo = m.capturedEnd();
    }
    // With no complete marker, as in a path that ends right at the folder's name, ultimo is still
    // 0 and the whole text comes back unchanged.
    saida += QStringView(texto).mid(ultimo);
    return saida;
}

} // namespace chat_page

std::optional<QList<PassoDoPlano>> PassoDoPlano::doUltimoPlano(const QList<AcaoDaIa>& acoes) {
    // The loop runs to the end, so the last match wins, and a later plan call that failed does not
    // hide an earlier good one. The pointer refers into acoes, which outlives its use here.
    const AcaoDaIa* plano = nullptr;
    for (const AcaoDaIa& a : acoes)
        if (a.ferramenta() == u"plano_de_trabalho"_s && a.ok()) plano = &a;
    if (!plano) return std::nullopt;
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    QList<PassoDoPlano> passos;
    for (QString linha : plano->saida().split(quebra)) {
        linha = linha.trimmed();
        // The line is already trimmed, so more than three characters means there is text after the
        // marker: "[x]" alone is dropped, while "[x] testar" gives the step "testar", done.
        if (linha.size() <= 3) continue;
        const QStringView marca = QStringView(linha).left(3);
        Estado estado;
        if (marca == u"[x]")
            estado = Estado::feito;
        else if (marca == u"[>]")
            estado = Estado::fazendo;
        else if (marca == u"[ ]")
            estado = Estado::pendente;
        else
            continue;
        passos << PassoDoPlano{linha.mid(3).trimmed(), estado};
    }
    // A last plan without one recognizable step counts as no plan; earlier plans are not tried in
    // its place.
    if (passos.isEmpty()) return std::nullopt;
    return passos;
}

// ---- Open states

namespace {
constexpr int maximoDeChaves = 4000;
} // namespace

// An empty result means the key was never set or has been dropped, which differs from a card the
// person closed (false).
std::optional<bool> EstadoDasSanfonas::aberta(const QString& chave) const {
    const auto it = _abertas.constFind(chave);
    if (it == _abertas.cend()) return std::nullopt;
    return *it;
}

void EstadoDasSanfonas::definir(const QString& chave, bool aberta) {
    if (chave.isEmpty()) return;
    // Set again, a key becomes the newest: the oldest one set goes first.
    if (_abertas.contains(chave)) _ordem.removeOne(chave);
    // _ordem holds each key of _abertas exactly once, oldest first. A key left in twice would let
    // the trimming below drop a state that had just been set.
    _ordem << chave;
    _abertas.insert(chave, aberta);
    while (_ordem.size() > maximoDeChaves)
        _abertas.remove(_ordem.takeFirst());
}

// ---- Plan card helpers

namespace {

// The object name must be set before this call, because the selector is built from it. Selecting
// by that name also keeps the border and background off the labels inside, which are QFrames too.
void estilizarCartao(QFrame* f) {
    const tema::Cores& c = tema::atual().cores();
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"_s.arg(
        f->objectName(), tema::css(c.containerMaisBaixo), tema::css(c.cartaoBorda),
        QString::number(tema::raio::cartaoDeFerramenta)));
}

QLabel* rotuloSimples(const QString& texto, const QColor& cor, bool legenda = true) {
    QLabel* l = componentes::rotuloDeTexto(texto);
    l->setWordWrap(true);
    l->setFont(tema::atual().fonte(legenda ? tema::Papel::legenda : tema::Papel::corpo));
    l->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(tema::css(cor)));
    return l;
}

} // namespace

// ---- Plan card

CartaoDePlano::CartaoDePlano(QList<PassoDoPlano> passos, QWidget* pai)
    : QFrame(pai), _passos(std::move(passos)) {
    // This is the same name _cartoesDe lists for the plan, and it has to precede the styling.
    setObjectName(u"cartao-de-plano"_s);
    estilizarCartao(this);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xs);
    auto* topo = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"check"_s, c.primaria).pixmap(16, 16));
    topo->addWidget(icone);
    auto* titulo = rotuloSimples(idioma::t(u"Plano"_s), c.naSuperficie, false);
    titulo->setObjectName(u"titulo"_s);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    topo->addWidget(titulo);
    topo->addStretch();
    auto* conta = rotuloSimples(contagem(), c.naSuperficieVariante);
    conta->setObjectName(u"contagem"_s);
    topo->addWidget(conta);
    coluna->addLayout(topo);
    for (const PassoDoPlano& p : _passos) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        auto* marca = new QLabel;
        const QString nome = p.estado == PassoDoPlano::Estado::feito     ? u"check"_s
                             : p.estado == PassoDoPlano::Estado::fazendo ? u"play"_s
                                                                         : u"radio_desligado"_s;
        marca->setPixmap(recursos::iconeDaInterface(nome, p.estado == PassoDoPlano::Estado::pendente
                                                              ? c.naSuperficieVariante
                                                              : c.primaria)
                             .pixmap(14, 14));
        linha->addWidget(marca, 0, Qt::AlignTop);
        auto* texto = rotuloSimples(p.texto, p.estado == PassoDoPlano::Estado::feito ? c.naSuperficieVariante
                                                                                     : c.naSuperficie);
        QFont ft = texto->font();
        // Done steps are struck through and muted, the one in progress is bold, and pending ones
        // keep plain text beside a muted icon.
        ft.setStrikeOut(p.estado == PassoDoPlano::Estado::feito);
        ft.setBold(p.estado == PassoDoPlano::Estado::fazendo);
        texto->setFont(ft);
        linha->addWidget(texto, 1);
        coluna->addLayout(linha);
    }
}

// Only finished steps count: one done, one in progress and one pending give "1/3".
QString CartaoDePlano::contagem() const {
    int feitos = 0;
    for (const PassoDoPlano& p : _passos)
        if (p.estado == PassoDoPlano::Estado::feito) ++feitos;
    return QString::number(feitos) + u'/' + QString::number(_passos.size());
}

// ---- The stack

QStringList SanfonaDeAcoes::_cartoesDe(const EntradasDaSanfona& e, const Projetos& projetos,
                                       ConferidasDasEntregas& conferidas) {
    // This list is what atualizar compares, so its names, conditions and order must match the
    // widgets the constructor adds. A card added in one place only would break that comparison.
    QStringList r;
    if (PassoDoPlano::doUltimoPlano(e.acoes)) r << u"cartao-de-plano"_s;
    if (e.execucao) r << u"cartao-de-tarefa"_s;
    if (EntregaDaTarefa::resolver(e.acoes, e.execucao, e.projeto, projetos, conferidas)) r << u"entrega"_s;
    if (std::any_of(e.acoes.cbegin(), e.acoes.cend(),
                    [](const AcaoDaIa& a) { return chat_page::acaoEhEdicaoDeArquivo(a); }))
        r << u"cartao-de-edicoes"_s;
    return r;
}

// Requires e.execucao to hold a value, as it is dereferenced unchecked. The constructor tests it
// first; in atualizar, a live task card together with an equal card list implies it.
EntradasDoCartaoDeTarefa SanfonaDeAcoes::_daTarefa(const EntradasDaSanfona& e) {
    EntradasDoCartaoDeTarefa t;
    t.execucao = *e.execucao;
    t.acoes = e.acoes;
    // For message "m1" the task card uses "m1#tarefa" and the edits card "m1#arquivos", so each
    // remembers its own open state in the shared store.
    t.chave = e.mensagemId + u"#tarefa"_s;
    t.transmitindo = e.transmitindo;
    t.souAdmin = e.souAdmin;
    t.aoDesfazerTurno = e.operacoes.desfazerTurno;
    t.aoRetomar = e.operacoes.retomar;
    t.aoCancelarRetomada = e.operacoes.cancelarRetomada;
    t.aoAbrirTarefas = e.operacoes.abrirTarefas;
    t.aoAbrirAreaIsolada = e.operacoes.abrirAreaIsolada;
    return t;
}

EntradasDoCartaoDeEdicoes SanfonaDeAcoes::_dasEdicoes(const EntradasDaSanfona& e) {
    EntradasDoCartaoDeEdicoes d;
    for (const AcaoDaIa& a : e.acoes)
        if (chat_page::acaoEhEdicaoDeArquivo(a)) d.edicoes << a;
    // The card receives the filtered edits and also the complete list of calls.
    d.acoes = e.acoes;
    d.execucao = e.execucao;
    d.chave = e.mensagemId + u"#arquivos"_s;
    d.aoRevisar = e.operacoes.revisar;
    return d;
}

SanfonaDeAcoes::SanfonaDeAcoes(EntradasDaSanfona e, QWidget* pai, EstadoDasSanfonas& sanfonas,
                               const Projetos& projetos, ServidorPrevia& servidor,
                               ConferidasDasEntregas& conferidas)
    : QWidget(pai), _sanfonas(sanfonas), _projetos(projetos), _servidor(servidor), _conferidas(conferidas) {
    setObjectName(u"blocos-de-execucao"_s);
    _mensagemId = e.mensagemId;
    _aparencia = QString::number(int(tema::atual().escuro())) + Idioma::codigo();
    // Kept with the message id and the appearance as the state the next atualizar is measured
    // against.
    _cartoes = _cartoesDe(e, _projetos, _conferidas);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    _coluna->setSpacing(tema::espaco::p);
    if (const std::optional<QList<PassoDoPlano>> passos = PassoDoPlano::doUltimoPlano(e.acoes))
        _coluna->addWidget(new CartaoDePlano(*passos));
    if (e.execucao) {
        // Created without a parent: adding it to the layout installed on this widget makes the
        // stack its owner. The other cards follow the same pattern.
        _tarefa = new CartaoDeTarefa(_daTarefa(e), nullptr, _sanfonas);
        _coluna->addWidget(_tarefa);
    }
    if (const std::optional<EntregaDaTarefa> entrega =
            EntregaDaTarefa::resolver(e.acoes, e.execucao, e.projeto, _projetos, _conferidas)) {
        _entrega = new AcoesDaEntrega(*entrega, e.operacoes.abrirProjeto, nullptr, _servidor);
        _coluna->addWidget(_entrega);
    }
    if (_cartoes.contains(u"cartao-de-edicoes"_s)) {
        _edicoes = new CartaoDeEdicoes(_dasEdicoes(e), nullptr, _sanfonas);
        _coluna->addWidget(_edicoes);
    }
}

// Every check comes before the first change, so a false answer leaves the current cards untouched.
bool SanfonaDeAcoes::atualizar(const EntradasDaSanfona& e) {
    // A plan card is made once for its steps: a stack with one is built again.
    if (e.mensagemId != _mensagemId || _cartoes.contains(u"cartao-de-plano"_s) ||
        _cartoesDe(e, _projetos, _conferidas) != _cartoes ||
        _aparencia != QString::number(int(tema::atual().escuro())) + Idioma::codigo())
        return false;
    if (_tarefa) _tarefa->definir(_daTarefa(e));
    // Unlike the task and edits cards, which take new entries through definir, this one is
    // replaced by a new widget in the same position, and the pointer moves on to it for the next
    // update.
    if (_entrega) {
        if (const std::optional<EntregaDaTarefa> entrega =
                EntregaDaTarefa::resolver(e.acoes, e.execucao, e.projeto, _projetos, _conferidas)) {
            QWidget* nova = new AcoesDaEntrega(*entrega, e.operacoes.abrirProjeto, nullptr, _servidor);
            _coluna->replaceWidget(_entrega, nova);
            componentes::tirarDaTela(_entrega);
            _entrega = nova;
        }
    }
    if (_edicoes) _edicoes->definir(_dasEdicoes(e));
    return true;
}

// Reads the layout itself rather than _cartoes, so it reports the widgets really in place.
QStringList SanfonaDeAcoes::cartoes() const {
    QStringList r;
    for (int i = 0; i < _coluna->count(); ++i)
        if (QWidget* w = _coluna->itemAt(i)->widget()) r << w->objectName();
    return r;
}

// ---- Tools card of a group

SanfonaIntercaladaDeAcoes::SanfonaIntercaladaDeAcoes(QList<AcaoDaIa> acoes, QStringList emCurso,
                                                     std::optional<Json> escrevendo, QWidget* pai)
    : CartaoDeFerramentas(std::move(acoes), std::move(emCurso), std::move(escrevendo), std::nullopt, pai) {}

void SanfonaIntercaladaDeAcoes::redefinir(const QList<AcaoDaIa>& acoes, const QStringList& emCurso,
                                          const std::optional<Json>& escrevendo) {
    // The scope is looked up from this widget at each update, whereas the constructor passes none.
    definir(acoes, emCurso, escrevendo, EscopoDaSanfona::de(this));
}
