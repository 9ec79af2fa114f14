#include "ui/chat/sanfona_de_acoes.h"

#include "core/base/assincrono.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/chat/contexto_conversa.h"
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

QStringList motivosDaParada(const ExecucaoDaTarefa& execucao) {
    static const QStringList paradas = {u"bloqueada"_s, u"falhou"_s, u"cancelada"_s};
    if (!paradas.contains(execucao.etapaEfetiva())) return {};
    QStringList fontes = execucao.pendencias();
    if (fontes.isEmpty())
        if (const std::optional<ComprovanteDaTarefa> prova = execucao.comprovante())
            fontes = prova->falhas + prova->pendencias;
    QStringList r;
    for (const QString& f : fontes) {
        const QString texto = idioma::t(f.trimmed());
        if (!texto.isEmpty() && !r.contains(texto)) r << texto;
    }
    return r;
}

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
        while (inicio > ultimo && texto.at(inicio - 1) != u'\n' && texto.at(inicio - 1) != u'\r')
            --inicio;
        saida += QStringView(texto).mid(ultimo, inicio - ultimo);
        saida += troca;
        ultimo = m.capturedEnd();
    }
    saida += QStringView(texto).mid(ultimo);
    return saida;
}

} // namespace chat_page

std::optional<QList<PassoDoPlano>> PassoDoPlano::doUltimoPlano(const QList<AcaoDaIa>& acoes) {
    const AcaoDaIa* plano = nullptr;
    for (const AcaoDaIa& a : acoes)
        if (a.ferramenta() == u"plano_de_trabalho"_s && a.ok()) plano = &a;
    if (!plano) return std::nullopt;
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    QList<PassoDoPlano> passos;
    for (QString linha : plano->saida().split(quebra)) {
        linha = linha.trimmed();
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
    if (passos.isEmpty()) return std::nullopt;
    return passos;
}

// ---- Open states

namespace {
std::unique_ptr<EstadoDasSanfonas> g_sanfonas;
constexpr int maximoDeChaves = 4000;
} // namespace

EstadoDasSanfonas& EstadoDasSanfonas::instance() {
    if (!g_sanfonas) g_sanfonas = std::make_unique<EstadoDasSanfonas>();
    return *g_sanfonas;
}

void EstadoDasSanfonas::reiniciarParaTeste() {
    g_sanfonas.reset();
}

std::optional<bool> EstadoDasSanfonas::aberta(const QString& chave) const {
    const auto it = _abertas.constFind(chave);
    if (it == _abertas.cend()) return std::nullopt;
    return *it;
}

void EstadoDasSanfonas::definir(const QString& chave, bool aberta) {
    if (chave.isEmpty()) return;
    if (!_abertas.contains(chave)) _ordem << chave;
    _abertas.insert(chave, aberta);
    while (_ordem.size() > maximoDeChaves)
        _abertas.remove(_ordem.takeFirst());
}

// ---- Collapsible card

namespace {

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

QPushButton* botaoDoCartao(const QString& id, const QString& texto) {
    auto* b = componentes::botao(texto);
    b->setObjectName(id);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

CartaoRecolhivel::CartaoRecolhivel(const QString& chave, bool abertaPorPadrao, QWidget* pai)
    : QFrame(pai), _chave(chave), _abertaPorPadrao(abertaPorPadrao), _aberta(abertaPorPadrao) {
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    coluna->setSpacing(tema::espaco::xxs);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::p);
    _cabecalho = new QToolButton;
    _cabecalho->setObjectName(u"cabecalho"_s);
    _cabecalho->setAutoRaise(true);
    _cabecalho->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _cabecalho->setCursor(Qt::PointingHandCursor);
    _cabecalho->setStyleSheet(
        u"QToolButton { color: %1; border: none; padding: 4px 0px; font-weight: 600; }"_s.arg(
            tema::css(c.naSuperficie)));
    connect(_cabecalho, &QToolButton::clicked, this, &CartaoRecolhivel::alternar);
    topo->addWidget(_cabecalho);
    topo->addStretch();
    _direita = rotuloSimples(QString(), c.naSuperficieVariante);
    _direita->setWordWrap(false);
    topo->addWidget(_direita);
    coluna->addLayout(topo);
    _caixaDoCorpo = new QWidget;
    _corpo = new QVBoxLayout(_caixaDoCorpo);
    _corpo->setContentsMargins(0, 0, 0, tema::espaco::xs);
    _corpo->setSpacing(tema::espaco::xs);
    coluna->addWidget(_caixaDoCorpo);
    if (const std::optional<bool> lembrada = EstadoDasSanfonas::instance().aberta(chave)) {
        _aberta = *lembrada;
        _lida = true;
    }
    _aplicar();
}

QString CartaoRecolhivel::chave() const {
    return _chave;
}

void CartaoRecolhivel::definirCabecalho(const QString& titulo, const QString& direita) {
    // Titles may carry a task's or a tool's name: its '&' marks no shortcut.
    _cabecalho->setText(componentes::textoDeBotao(titulo));
    _direita->setText(direita);
    _direita->setVisible(!direita.isEmpty());
}

void CartaoRecolhivel::showEvent(QShowEvent* evento) {
    // A card built before its scope existed learns its key when it is shown.
    if (_chave.isEmpty()) {
        if (const std::optional<QString> c = EscopoDaSanfona::de(this)) {
            _chave = *c;
            if (const std::optional<bool> lembrada = EstadoDasSanfonas::instance().aberta(_chave)) {
                _aberta = *lembrada;
                _aplicar();
            }
        }
    }
    QFrame::showEvent(evento);
}

void CartaoRecolhivel::alternar() {
    _aberta = !_aberta;
    EstadoDasSanfonas::instance().definir(_chave, _aberta);
    _aplicar();
}

void CartaoRecolhivel::_aplicar() {
    _caixaDoCorpo->setVisible(_aberta);
    _cabecalho->setIcon(recursos::iconeDaInterface(_aberta ? u"seta_cima"_s : u"seta_baixo"_s,
                                                   tema::atual().cores().naSuperficieVariante));
}

// ---- Plan card

CartaoDePlano::CartaoDePlano(QList<PassoDoPlano> passos, QWidget* pai)
    : QFrame(pai), _passos(std::move(passos)) {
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
        ft.setStrikeOut(p.estado == PassoDoPlano::Estado::feito);
        ft.setBold(p.estado == PassoDoPlano::Estado::fazendo);
        texto->setFont(ft);
        linha->addWidget(texto, 1);
        coluna->addLayout(linha);
    }
}

QString CartaoDePlano::contagem() const {
    int feitos = 0;
    for (const PassoDoPlano& p : _passos)
        if (p.estado == PassoDoPlano::Estado::feito) ++feitos;
    return QString::number(feitos) + u'/' + QString::number(_passos.size());
}

// ---- The stack

SanfonaDeAcoes::SanfonaDeAcoes(EntradasDaSanfona e, QWidget* pai) : QWidget(pai) {
    setObjectName(u"blocos-de-execucao"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    _coluna->setSpacing(tema::espaco::p);
    if (const std::optional<QList<PassoDoPlano>> passos = PassoDoPlano::doUltimoPlano(e.acoes))
        _coluna->addWidget(new CartaoDePlano(*passos));
    if (e.execucao) _coluna->addWidget(_cartaoDeTarefa(e));
    if (const std::optional<EntregaDaTarefa> entrega =
            EntregaDaTarefa::resolver(e.acoes, e.execucao, e.projeto))
        _coluna->addWidget(new AcoesDaEntrega(*entrega, e.operacoes.abrirProjeto));
    QList<AcaoDaIa> edicoes;
    for (const AcaoDaIa& a : e.acoes)
        if (chat_page::acaoEhEdicaoDeArquivo(a)) edicoes << a;
    if (!edicoes.isEmpty()) _coluna->addWidget(_cartaoDeEdicoes(e, edicoes));
}

QStringList SanfonaDeAcoes::cartoes() const {
    QStringList r;
    for (int i = 0; i < _coluna->count(); ++i)
        if (QWidget* w = _coluna->itemAt(i)->widget()) r << w->objectName();
    return r;
}

QWidget* SanfonaDeAcoes::_cartaoDeTarefa(const EntradasDaSanfona& e) {
    const tema::Cores& c = tema::atual().cores();
    const QString etapa = leitura_da_execucao::etapaEfetiva(*e.execucao);
    auto* cartao = new CartaoRecolhivel(e.mensagemId + u"#tarefa"_s, false);
    cartao->setObjectName(u"cartao-de-tarefa"_s);
    estilizarCartao(cartao);
    cartao->definirCabecalho(contexto_conversa::rotuloDaEtapa(etapa, false));
    if (const QString pedido = leitura_da_execucao::pedido(*e.execucao).trimmed(); !pedido.isEmpty())
        cartao->corpo()->addWidget(rotuloSimples(pedido, c.naSuperficieVariante));
    // A run that stopped short says why, as the record keeps it: its pending items, else
    // the failures and pending items of its proof.
    if (const QStringList motivos = chat_page::motivosDaParada(*e.execucao); !motivos.isEmpty()) {
        auto* motivo = rotuloSimples(motivos.join(u'\n'), c.naSuperficie);
        motivo->setObjectName(u"motivo-da-tarefa"_s);
        cartao->corpo()->addWidget(motivo);
    }
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(tema::espaco::xs);
    const OperacoesDaSanfona& op = e.operacoes;
    QPointer<CartaoRecolhivel> guarda = cartao;
    if (op.desfazerTurno) {
        auto* b = botaoDoCartao(u"desfazer-turno"_s, idioma::t(u"Desfazer alterações deste turno"_s));
        auto* resposta = rotuloSimples(QString(), c.naSuperficieVariante);
        resposta->setObjectName(u"resposta-do-desfazer"_s);
        resposta->hide();
        cartao->corpo()->addWidget(resposta);
        const auto desfazer = op.desfazerTurno;
        connect(b, &QPushButton::clicked, cartao, [desfazer, resposta, guarda] {
            assincrono::soltar(
                [](std::function<QCoro::Task<QString>()> desfazer, QPointer<QLabel> r,
                   QPointer<CartaoRecolhivel> g) -> QCoro::Task<> {
                    auto tarefa = desfazer();
                    const QString texto = co_await std::move(tarefa);
                    if (!g || !r) co_return;
                    r->setText(texto);
                    r->show();
                }(desfazer, QPointer<QLabel>(resposta), guarda),
                u"[chat] desfazer turno: "_s);
        });
        botoes->addWidget(b);
    }
    const auto botaoSimples = [&](const std::function<void()>& acao, const QString& id,
                                  const QString& texto) {
        if (!acao) return;
        auto* b = botaoDoCartao(id, texto);
        connect(b, &QPushButton::clicked, cartao, acao);
        botoes->addWidget(b);
    };
    if (op.retomar) {
        auto* b = botaoDoCartao(u"retomar"_s, idioma::t(u"Continuar com segurança"_s));
        auto* resposta = rotuloSimples(QString(), c.naSuperficieVariante);
        resposta->setObjectName(u"resposta-da-retomada"_s);
        resposta->hide();
        cartao->corpo()->addWidget(resposta);
        const auto retomar = op.retomar;
        connect(b, &QPushButton::clicked, cartao, [retomar, resposta, b] {
            b->setEnabled(false);
            assincrono::soltar(
                [](std::function<QCoro::Task<QString>()> retomar, QPointer<QLabel> r,
                   QPointer<QPushButton> botao) -> QCoro::Task<> {
                    auto tarefa = retomar();
                    const QString recusa = co_await std::move(tarefa);
                    if (botao) botao->setEnabled(true);
                    if (!r) co_return;
                    r->setText(recusa);
                    r->setVisible(!recusa.isEmpty());
                }(retomar, QPointer<QLabel>(resposta), QPointer<QPushButton>(b)),
                u"[chat] retomar: "_s);
        });
        botoes->addWidget(b);
    }
    botaoSimples(op.cancelarRetomada, u"cancelar-retomada"_s, idioma::t(u"Cancelar retomada"_s));
    botaoSimples(op.abrirTarefas, u"abrir-tarefas"_s, idioma::t(u"Abrir tarefas"_s));
    if (op.abrirAreaIsolada) {
        auto* b = botaoDoCartao(u"abrir-area-isolada"_s, idioma::t(u"Abrir área isolada"_s));
        const auto abrir = op.abrirAreaIsolada;
        connect(b, &QPushButton::clicked, cartao, [abrir, guarda] {
            if (guarda) abrir(guarda);
        });
        botoes->addWidget(b);
    }
    botoes->addStretch();
    cartao->corpo()->addLayout(botoes);
    return cartao;
}

QWidget* SanfonaDeAcoes::_cartaoDeEdicoes(const EntradasDaSanfona& e, const QList<AcaoDaIa>& edicoes) {
    const tema::Cores& c = tema::atual().cores();
    auto* cartao = new CartaoRecolhivel(e.mensagemId + u"#arquivos"_s, false);
    cartao->setObjectName(u"cartao-de-edicoes"_s);
    estilizarCartao(cartao);
    static const QRegularExpression numeros(uR"(([+-])(\d+))"_s);
    int mais = 0;
    int menos = 0;
    for (const AcaoDaIa& a : edicoes)
        for (auto it = numeros.globalMatch(a.diferenca()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            (m.captured(1) == u"+" ? mais : menos) += m.captured(2).toInt();
        }
    const QString titulo = edicoes.size() == 1
                               ? idioma::t(u"Editou 1 arquivo"_s)
                               : idioma::t(u"Editou"_s) + u' ' + QString::number(edicoes.size()) + u' ' +
                                     idioma::t(u"arquivos"_s);
    cartao->definirCabecalho(titulo, u"+"_s + QString::number(mais) + u" −"_s + QString::number(menos));
    if (e.operacoes.revisar) {
        auto* b = botaoDoCartao(u"revisar"_s, idioma::t(u"Revisar"_s));
        const auto revisar = e.operacoes.revisar;
        connect(b, &QPushButton::clicked, cartao, [revisar, b] { revisar(b); });
        auto* linha = new QHBoxLayout;
        linha->addWidget(b);
        linha->addStretch();
        cartao->corpo()->addLayout(linha);
    }
    for (const AcaoDaIa& a : edicoes) {
        auto* linha =
            rotuloSimples(chat_page::caminhoDeAreaParaExibicao(a.detalhe()) + u"  "_s + a.diferenca(),
                          c.naSuperficieVariante);
        linha->setObjectName(u"arquivo-editado"_s);
        cartao->corpo()->addWidget(linha);
    }
    return cartao;
}

// ---- Tools card of a group

SanfonaIntercaladaDeAcoes::SanfonaIntercaladaDeAcoes(QList<AcaoDaIa> acoes, QStringList emCurso,
                                                     std::optional<Json> escrevendo, QWidget* pai)
    : CartaoRecolhivel(QString(), !Store::instance().recolherFerramentasConcluidas(), pai) {
    Q_UNUSED(escrevendo);
    setObjectName(u"cartao-de-ferramentas"_s);
    estilizarCartao(this);
    const tema::Cores& c = tema::atual().cores();
    const int total = int(acoes.size() + emCurso.size());
    const auto ferramentas = [](int n) -> QString {
        return QString::number(n) + u' ' +
               (n == 1 ? idioma::t(u"ferramenta"_s) : idioma::t(u"ferramentas"_s));
    };
    QString titulo;
    if (!emCurso.isEmpty()) {
        titulo = idioma::t(u"Usando"_s) + u' ' + ferramentas(total);
    } else {
        titulo = ferramentas(total);
        int falhas = 0;
        for (const AcaoDaIa& a : acoes)
            if (!a.ok()) ++falhas;
        if (falhas > 0)
            titulo += u" · "_s + QString::number(falhas) + u' ' +
                      (falhas == 1 ? idioma::t(u"falha"_s) : idioma::t(u"falhas"_s));
    }
    definirCabecalho(titulo);
    for (const AcaoDaIa& a : acoes) {
        const QString nome = a.rotulo().isEmpty() ? a.ferramenta() : a.rotulo();
        auto* linha = rotuloSimples((a.ok() ? u"✓ "_s : u"✕ "_s) + nome, a.ok() ? c.naSuperficie : c.erro);
        linha->setObjectName(u"acao"_s);
        corpo()->addWidget(linha);
        if (!a.detalhe().trimmed().isEmpty()) {
            auto* detalhe =
                rotuloSimples(chat_page::caminhoDeAreaParaExibicao(a.detalhe()), c.naSuperficieVariante);
            detalhe->setObjectName(u"detalhe"_s);
            corpo()->addWidget(detalhe);
        }
    }
    for (const QString& r : emCurso) {
        auto* linha = rotuloSimples(u"… "_s + r, c.naSuperficieVariante);
        linha->setObjectName(u"em-curso"_s);
        corpo()->addWidget(linha);
    }
}
