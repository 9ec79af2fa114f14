#include "ui/projeto/memoria_projeto_ui.h"
#include "ui/projeto/texto_memoria_paginado.h"

#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/cerca.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString t(const char16_t* portugues) {
    return idioma::t(QString::fromUtf16(portugues));
}

// A read-only plain-text view of outside text (the project's files, a diff).
QPlainTextEdit* visorDeTexto(const QString& texto, QWidget* pai) {
    auto* v = new QPlainTextEdit(pai);
    v->setReadOnly(true);
    v->setPlainText(texto);
    v->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(tema::familiaMonoespacada());
    f.setPointSizeF(9.5);
    v->setFont(f);
    return v;
}

// A tab that lists documents (name and text), or says that there are none.
QWidget* abaDeDocumentos(const QList<DocumentoPainelMemoriaProjeto>& docs, const QString& vazio, QWidget* pai) {
    auto* aba = new QWidget(pai);
    auto* v = new QVBoxLayout(aba);
    v->setContentsMargins(0, tema::espaco::p, 0, 0);
    if (docs.isEmpty()) {
        auto* r = componentes::rotulo(vazio, "secundario", aba);
        r->setObjectName(u"vazio"_s);
        v->addWidget(r);
        v->addStretch(1);
        return aba;
    }
    // One folded tile per document, in list order: its name, and once opened its text by pages.
    for (const DocumentoPainelMemoriaProjeto& d : docs) {
        auto* cabeca = new QToolButton(aba);
        cabeca->setObjectName(u"documento"_s);
        cabeca->setText(componentes::textoDeBotao(d.nome));
        cabeca->setCheckable(true);
        cabeca->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        cabeca->setArrowType(Qt::RightArrow);
        cabeca->setAutoRaise(true);
        auto* texto = new TextoMemoriaPaginado(d.texto, aba);
        texto->setMinimumHeight(220);
        texto->hide();
        QObject::connect(cabeca, &QToolButton::toggled, texto, [cabeca, texto](bool aberto) {
            cabeca->setArrowType(aberto ? Qt::DownArrow : Qt::RightArrow);
            texto->setVisible(aberto);
        });
        v->addWidget(cabeca, 0, Qt::AlignLeft);
        v->addWidget(texto, 1);
    }
    v->addStretch(0);
    return aba;
}

} // namespace

// ---- Chip

ChipEstadoMemoriaProjeto::ChipEstadoMemoriaProjeto(std::optional<QDateTime> atualizadaEm, bool pendente,
                                                   std::function<void()> tocar, QWidget* pai)
    : QWidget(pai) {
    setObjectName(u"chipMemoria"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 2, tema::espaco::p, 2);
    h->setSpacing(tema::espaco::p);
    _icone = new QLabel(this);
    _icone->setFixedSize(16, 16);
    h->addWidget(_icone, 0, Qt::AlignVCenter);
    _texto = componentes::rotuloDeTexto(QString(), this);
    _texto->setObjectName(u"textoDoChip"_s);
    _texto->setWordWrap(true);
    h->addWidget(_texto, 1);
    mudar(atualizadaEm, pendente, std::move(tocar));
}

QString ChipEstadoMemoriaProjeto::textoDe(const std::optional<QDateTime>& atualizadaEm, bool pendente) {
    if (pendente) return t(u"Proposta pendente");
    if (!atualizadaEm) return t(u"Ainda não atualizada");
    return t(u"Atualizada em") + u' ' + atualizadaEm->toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

void ChipEstadoMemoriaProjeto::mudar(std::optional<QDateTime> atualizadaEm, bool pendente,
                                     std::function<void()> tocar) {
    const tema::Cores& c = tema::atual().cores();
    _tocar = std::move(tocar);
    _icone->setPixmap(recursos::iconeDaInterface(pendente ? u"listaMarcada"_s : u"relogio"_s,
                                                 pendente ? c.primaria : c.naSuperficieVariante)
                          .pixmap(16, 16));
    _texto->setText(textoDe(atualizadaEm, pendente));
    setCursor(_tocar ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(_tocar ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(_texto->text());
    // Announced as a button only when tapping does something.
    setAccessibleDescription(_tocar ? t(u"Memória do projeto") : QString());
    setProperty("papelAcessivel", _tocar ? u"botao"_s : u"rotulo"_s);
}

QString ChipEstadoMemoriaProjeto::texto() const {
    return _texto->text();
}

void ChipEstadoMemoriaProjeto::mouseReleaseEvent(QMouseEvent* evento) {
    QWidget::mouseReleaseEvent(evento);
    if (_tocar) _tocar();
}

void ChipEstadoMemoriaProjeto::keyPressEvent(QKeyEvent* evento) {
    if (_tocar && (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter || evento->key() == Qt::Key_Space)) {
        _tocar();
        return;
    }
    QWidget::keyPressEvent(evento);
}

// ---- Records and loading

DadosPainelMemoriaProjeto DadosPainelMemoriaProjeto::aguardando() {
    DadosPainelMemoriaProjeto d;
    d.aviso = t(u"Aguardando executor do projeto.");
    return d;
}

QString memoria_projeto_ui::contaAtual(const Store& s) {
    try {
        return s.preferenciasCarregadas() ? s.contaLocal().trimmed().toLower() : QString();
    } catch (...) {
        return {};
    }
}

Conversation memoria_projeto_ui::conversaDoPainel(const AnfitriaoMemoriaProjeto& anfitriao, const QString& conversaId,
                                                  const Projeto& projeto, const QString& conta) {
    if (anfitriao.conversa && !conversaId.isEmpty())
        if (const auto c = anfitriao.conversa(conversaId); c && c->conta.trimmed().toLower() == conta) return *c;
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    Conversation c(u"memoria-"_s + projeto.identidadeNoCatalogo(), projeto::nomeVisivel(projeto), QString(), QString(),
                   agora, agora, conta);
    c.projeto = projeto.nome;
    return c;
}

namespace {

// The turn checkpoint an answer's task record keeps.
std::optional<CheckpointDoTurno> checkpointDaResposta(const Message& m) {
    if (!m.execucao) return std::nullopt;
    const Json registro = m.execucao->toJson();
    const Json* c = json::campo(registro, "checkpoint");
    return c ? CheckpointDoTurno::deJson(*c) : std::nullopt;
}

// The path as the person knows it inside the project; as it is when it lies elsewhere.
QString relativoAoProjeto(const Projeto& projeto, const QString& caminho) {
    const std::optional<QString> relativo = nucleo::Cerca::abaixo(projeto.caminho, caminho);
    return relativo && *relativo != u"." ? *relativo : QDir::cleanPath(caminho);
}

QString linhaDaMudanca(const QString& caminho, bool fica) {
    return fica ? caminho : caminho + u' ' + idioma::t(u"(será apagado)"_s);
}

// Restoring a turn checkpoint puts back the before-state of each changed file not yet restored.
QStringList mudancasDaRestauracao(const Projeto& projeto, const CheckpointDoTurno& c) {
    QStringList linhas;
    for (const ArquivoDoCheckpoint& a : c.arquivos)
        if (a.mudou() && !a.restaurado)
            linhas << linhaDaMudanca(relativoAoProjeto(projeto, a.caminho), a.existia);
    return linhas;
}

// A turn this project's page may offer: every file it can still undo lies inside the
// project's folder (a conversation that moved to another project keeps older turns elsewhere).
bool turnoDoProjeto(const Projeto& projeto, const CheckpointDoTurno& c) {
    for (const ArquivoDoCheckpoint& a : c.arquivos)
        if (a.mudou() && !a.restaurado && !nucleo::Cerca::sobEstrito(projeto.caminho, a.caminho))
            return false;
    return true;
}

QString depoisDoPrefixo(const QString& id, QStringView prefixo) {
    return id.mid(prefixo.size());
}

} // namespace

QCoro::Task<DadosPainelMemoriaProjeto> memoria_projeto_ui::carregarDados(std::shared_ptr<SessaoMemoriaProjeto> s,
                                                                         TurnosDaMemoria turnos,
                                                                         CheckpointsComandos& comandos) {
    const EstadoMemoriaProjeto e = co_await s->memoria->carregar(s->zona);
    s->validar();
    DadosPainelMemoriaProjeto d;
    d.memoria = e.texto;
    for (const DocumentoMemoriaProjeto& x : e.diarios)
        d.diarios << DocumentoPainelMemoriaProjeto{x.caminho, x.texto};
    for (const DocumentoMemoriaProjeto& x : e.resumos)
        d.resumos << DocumentoPainelMemoriaProjeto{x.caminho, x.texto};
    d.atualizadaEm = e.atualizadaEm;
    CoordenadorMemoriaProjeto& c = s->coordenador();
    if (const auto it = c.propostas.constFind(s->chave()); it != c.propostas.cend())
        d.proposta = PropostaPainelMemoriaProjeto{it->diff, *it};
    if (const auto it = c.avisos.constFind(s->chave()); it != c.avisos.cend()) d.aviso = *it;
    d.gravacaoLiberada = true;
    const PreferenciasDaMemoria prefs = s->preferencias();
    d.automatica = prefs.automatica;
    d.checkpointsAutomaticos = prefs.checkpoints;
    try {
        d.repositorioGit = co_await s->temRepositorioGit(s->zona);
    } catch (...) {
        d.repositorioGit = false;
    }
    // The points to go back to: git points and the backups of going back (a failed listing
    // keeps what came before it), the command checkpoints of the conversation's query scope,
    // and, outside git, the turns that can still be undone.
    if (d.repositorioGit) {
        try {
            auto eu = s;
            CheckpointsGitProjeto git(
                s->coordenador().objetos(), s->projeto, s->zona, [eu] { eu->validar(); }, s->clienteSsh);
            d.pontos = co_await git.listar();
            // A backup already put back has nothing left to undo.
            for (const CheckpointDoTurno& b : co_await git.listarBackups())
                if (b.podeDesfazer()) d.backups << b;
        } catch (...) {
            depuracao::escrever(u"[memoria-projeto] pontos git: "_s + depuracao::textoDoErro(std::current_exception()));
        }
    }
    if (s->valida()) {
        try {
            const std::shared_ptr<EscopoCheckpointComando> escopo = s->escopoDeComandos(u"consulta-"_s + s->conversa.id);
            for (const RegistroCheckpointComando& r : co_await comandos.listar(escopo))
                if (r.checkpoint.podeDesfazer()) d.observados << r;
        } catch (...) {
            d.observados.clear();
            depuracao::escrever(u"[memoria-projeto] checkpoints de comando: "_s +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
    if (!d.repositorioGit && turnos.listar) {
        try {
            // Oldest first, as the conversation reads.
            const QList<Message> respostas = co_await turnos.listar(s->conversa.id);
            for (auto it = respostas.crbegin(); it != respostas.crend(); ++it)
                if (const auto cp = checkpointDaResposta(*it); cp && cp->podeDesfazer() && turnoDoProjeto(s->projeto, *cp))
                    d.turnos << *it;
        } catch (...) {
            d.turnos.clear();
            depuracao::escrever(u"[memoria-projeto] turnos: "_s + depuracao::textoDoErro(std::current_exception()));
        }
    }
    for (const RegistroCheckpointComando& r : std::as_const(d.observados))
        d.checkpoints << CheckpointPainelMemoriaProjeto{
            u"observado:"_s + r.id, t(u"Estado observado após comando"),
            QDateTime::fromMSecsSinceEpoch(r.checkpoint.criadoEm), true};
    for (const CheckpointDoTurno& b : std::as_const(d.backups))
        d.checkpoints << CheckpointPainelMemoriaProjeto{u"backup:"_s + b.id, t(u"Desfazer esta etapa"),
                                                        QDateTime::fromMSecsSinceEpoch(b.criadoEm), true};
    for (const Message& m : std::as_const(d.turnos))
        d.checkpoints << CheckpointPainelMemoriaProjeto{u"turno:"_s + m.id, t(u"Desfazer esta etapa"),
                                                        QDateTime::fromMSecsSinceEpoch(m.createdAt), true};
    for (const PontoGitProjeto& p : std::as_const(d.pontos))
        d.checkpoints << CheckpointPainelMemoriaProjeto{p.id, p.descricao, p.criadoEm, false};
    s->validar();
    co_return d;
}

TurnosDaMemoria memoria_projeto_ui::turnosDaRevisao(RevisaoDeAlteracoes& revisao) {
    TurnosDaMemoria t;
    QPointer<RevisaoDeAlteracoes> r = &revisao;
    t.listar = [r](QString conversaId) -> QCoro::Task<QList<Message>> {
        if (!r) co_return QList<Message>{};
        co_return co_await r->checkpointsDaConversa(conversaId);
    };
    t.desfazer = [r](QString conversaId, QString mensagemId) -> QCoro::Task<ResultadoDeRestauracao> {
        if (!r) throw ErroDeEstado(u"project_executor_unavailable"_s);
        co_return co_await r->desfazerTurno(conversaId, mensagemId);
    };
    return t;
}

QCoro::Task<QStringList> memoria_projeto_ui::mudancasDoCheckpoint(std::shared_ptr<SessaoMemoriaProjeto> s,
                                                                   DadosPainelMemoriaProjeto dados,
                                                                   CheckpointPainelMemoriaProjeto entrada) {
    s->validar();
    const QString id = entrada.id;
    if (id.startsWith(u"observado:")) {
        const QString rest = depoisDoPrefixo(id, u"observado:");
        for (const RegistroCheckpointComando& r : std::as_const(dados.observados))
            if (r.id == rest) co_return mudancasDaRestauracao(s->projeto, r.checkpoint);
        throw ErroDeEstado(u"unknown_command_checkpoint"_s);
    }
    if (id.startsWith(u"backup:")) {
        const QString rest = depoisDoPrefixo(id, u"backup:");
        for (const CheckpointDoTurno& b : std::as_const(dados.backups))
            if (b.id == rest) co_return mudancasDaRestauracao(s->projeto, b);
        throw ErroDeEstado(u"unknown_checkpoint_backup"_s);
    }
    if (id.startsWith(u"turno:")) {
        const QString rest = depoisDoPrefixo(id, u"turno:");
        for (const Message& m : std::as_const(dados.turnos))
            if (m.id == rest)
                if (const auto cp = checkpointDaResposta(m)) co_return mudancasDaRestauracao(s->projeto, *cp);
        throw ErroDeEstado(u"unknown_checkpoint"_s);
    }
    for (const PontoGitProjeto& p : std::as_const(dados.pontos))
        if (p.id == id) {
            auto eu = s;
            CheckpointsGitProjeto git(
                s->coordenador().objetos(), s->projeto, s->zona, [eu] { eu->validar(); }, s->clienteSsh);
            const QList<QPair<QString, bool>> mudancas = co_await git.mudancasDoVoltar(p);
            QStringList linhas;
            for (const auto& [caminho, fica] : mudancas)
                linhas << linhaDaMudanca(caminho, fica);
            co_return linhas;
        }
    throw ErroDeEstado(u"unknown_checkpoint"_s);
}

QCoro::Task<std::optional<ResultadoDeRestauracao>> memoria_projeto_ui::restaurarCheckpoint(
    std::shared_ptr<SessaoMemoriaProjeto> s, DadosPainelMemoriaProjeto dados, CheckpointPainelMemoriaProjeto entrada,
    TurnosDaMemoria turnos, CheckpointsComandos& comandos) {
    const QString id = entrada.id;
    std::function<QCoro::Task<std::optional<ResultadoDeRestauracao>>(Zona)> acao =
        [s, dados, id, turnos, &comandos](Zona zona) -> QCoro::Task<std::optional<ResultadoDeRestauracao>> {
        auto eu = s;
        CheckpointsGitProjeto git(
            s->coordenador().objetos(), s->projeto, zona, [eu, zona] { eu->validarIO(zona); }, s->clienteSsh);
        std::optional<ResultadoDeRestauracao> r;
        if (id.startsWith(u"observado:")) {
            const QString rest = depoisDoPrefixo(id, u"observado:");
            if (std::none_of(dados.observados.cbegin(), dados.observados.cend(),
                             [&](const RegistroCheckpointComando& x) { return x.id == rest; }))
                throw ErroDeEstado(u"unknown_command_checkpoint"_s);
            const std::shared_ptr<EscopoCheckpointComando> escopo = s->escopoDeComandos(u"consulta-"_s + s->conversa.id);
            r = co_await comandos.restaurar(escopo, rest);
        } else if (id.startsWith(u"backup:")) {
            const QString rest = depoisDoPrefixo(id, u"backup:");
            std::optional<CheckpointDoTurno> backup;
            for (const CheckpointDoTurno& b : dados.backups)
                if (!backup && b.id == rest) backup = b;
            if (!backup) throw ErroDeEstado(u"unknown_checkpoint_backup"_s);
            r = co_await git.restaurarBackup(*backup, s->valida());
        } else if (id.startsWith(u"turno:")) {
            const QString rest = depoisDoPrefixo(id, u"turno:");
            if (!turnos.desfazer || std::none_of(dados.turnos.cbegin(), dados.turnos.cend(),
                                                 [&](const Message& m) { return m.id == rest; }))
                throw ErroDeEstado(u"unknown_checkpoint"_s);
            r = co_await turnos.desfazer(s->conversa.id, rest);
        } else {
            std::optional<PontoGitProjeto> ponto;
            for (const PontoGitProjeto& p : dados.pontos)
                if (!ponto && p.id == id) ponto = p;
            if (!ponto) throw ErroDeEstado(u"unknown_checkpoint"_s);
            const std::optional<CheckpointDoTurno> backup = co_await git.voltar(*ponto, s->valida());
            if (!backup) co_return std::nullopt;
            ResultadoDeRestauracao feito;
            for (const ArquivoDoCheckpoint& a : backup->arquivos)
                feito.restaurados << a.caminho;
            co_return feito;
        }
        s->validar();
        co_return r;
    };
    co_return co_await s->escrever<std::optional<ResultadoDeRestauracao>>(std::move(acao));
}

QCoro::Task<> memoria_projeto_ui::juntarPonto(std::shared_ptr<SessaoMemoriaProjeto> s, DadosPainelMemoriaProjeto dados,
                                             CheckpointPainelMemoriaProjeto entrada) {
    std::optional<PontoGitProjeto> ponto;
    for (const PontoGitProjeto& p : std::as_const(dados.pontos))
        if (!ponto && p.id == entrada.id) ponto = p;
    if (!ponto || entrada.desfazer) throw ErroDeEstado(u"unknown_checkpoint"_s);
    const PontoGitProjeto alvo = *ponto;
    std::function<QCoro::Task<int>(Zona)> acao = [s, alvo](Zona zona) -> QCoro::Task<int> {
        auto eu = s;
        CheckpointsGitProjeto git(
            s->coordenador().objetos(), s->projeto, zona, [eu, zona] { eu->validarIO(zona); }, s->clienteSsh);
        co_await git.juntar(alvo, s->valida());
        s->validar();
        co_return 0;
    };
    co_await s->escrever<int>(std::move(acao));
}

QStringList memoria_projeto_ui::identidadeDasContas(const AnfitriaoMemoriaProjeto& anfitriao, const Store& s) {
    const QString geracao = s.preferenciasCarregadas() ? QString::number(s.geracaoContaLocal()) : QString();
    const std::optional<QString> id = anfitriao.contaId ? anfitriao.contaId() : std::nullopt;
    return {memoria_projeto_ui::contaAtual(s), geracao, id.value_or(QString())};
}

MemoriaProjetoPage* memoria_projeto_ui::abrirMemoriaDoProjeto(QWidget* contexto,
                                                              AnfitriaoMemoriaProjeto anfitriao,
                                                              Projeto projeto, Conversation conversa,
                                                              TurnosDaMemoria turnos, ServicosDaMemoria servicos) {
    auto* dialogo = new QDialog(contexto ? contexto->window() : nullptr);
    dialogo->setObjectName(u"dialogoMemoriaDoProjeto"_s);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowTitle(t(u"Memória do projeto"));
    auto* v = new QVBoxLayout(dialogo);
    v->setContentsMargins(0, 0, 0, 0);
    auto* pagina = new MemoriaProjetoPage(std::move(anfitriao), std::move(projeto), std::move(conversa), dialogo,
                                          std::move(turnos), servicos);
    v->addWidget(pagina);
    dialogo->resize(760, 760);
    dialogo->show();
    assincrono::soltar(pagina->recarregar(), u"[memoria-projeto] "_s);
    return pagina;
}

// ---- Indicator

IndicadorMemoriaDoProjeto::IndicadorMemoriaDoProjeto(Projeto projeto, QString conversaId,
                                                     AnfitriaoMemoriaProjeto anfitriao, QWidget* pai,
                                                     TurnosDaMemoria turnos, ServicosDaMemoria servicos)
    : QWidget(pai), _servicos(servicos), _projeto(std::move(projeto)), _conversaId(std::move(conversaId)),
      _anfitriao(std::move(anfitriao)), _turnos(std::move(turnos)) {
    setObjectName(u"indicadorMemoria"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    // The whole line: the text wraps only when the line is too narrow for it.
    _chip = new ChipEstadoMemoriaProjeto(std::nullopt, false, {}, this);
    h->addWidget(_chip, 1);
    connect(&_servicos.coordenador, &CoordenadorMemoriaProjeto::mudou, this, &IndicadorMemoriaDoProjeto::mudou);
    _desenhar();
    assincrono::soltar(_carregar(), u"[memoria-projeto] indicador: "_s);
}

IndicadorMemoriaDoProjeto::~IndicadorMemoriaDoProjeto() {
    // A load still running finds another count and changes nothing.
    ++_cargas;
}

QStringList IndicadorMemoriaDoProjeto::_identidadeAtual() const {
    const Store& s = _servicos.loja;
    const QString geracao = s.preferenciasCarregadas() ? QString::number(s.geracaoContaLocal()) : QString();
    const std::optional<QString> id = _anfitriao.contaId ? _anfitriao.contaId() : std::nullopt;
    return {memoria_projeto_ui::contaAtual(s), geracao, id.value_or(QString()), _projeto.identidadeNoCatalogo(),
            _conversaId};
}

void IndicadorMemoriaDoProjeto::mudou() {
    if (_pagina) _pagina->conferirIdentidade();
    if (_identidadeAtual() != _identidade) assincrono::soltar(_carregar(), u"[memoria-projeto] indicador: "_s);
    _desenhar();
}

QCoro::Task<> IndicadorMemoriaDoProjeto::_carregar() {
    CoordenadorMemoriaProjeto& coordenador = _servicos.coordenador;
    const int minha = ++_cargas;
    _identidade = _identidadeAtual();
    const QString conta = memoria_projeto_ui::contaAtual(_servicos.loja);
    if (conta.isEmpty()) {
        _desenhar();
        co_return;
    }
    QPointer<IndicadorMemoriaDoProjeto> eu = this;
    const Conversation conversa = memoria_projeto_ui::conversaDoPainel(_anfitriao, _conversaId, _projeto, conta);
    _conversa = conversa;
    try {
        AnfitriaoMemoriaProjeto anfitriao = _anfitriao;
        const Projeto projeto = _projeto;
        const std::shared_ptr<SessaoMemoriaProjeto> s =
            co_await coordenador.abrir(std::move(anfitriao), Zona{}, conversa, projeto);
        const EstadoMemoriaProjeto e = co_await s->memoria->carregar(s->zona);
        if (eu && eu->_cargas == minha && s->valida()) {
            coordenador.atualizacoes.insert(s->chave(), e.atualizadaEm);
            eu->_desenhar();
        }
    } catch (...) {
        // The chip keeps showing the coordinator's values.
    }
    if (eu) Q_EMIT eu->carregado();
}

void IndicadorMemoriaDoProjeto::_desenhar() {
    const QString conta = memoria_projeto_ui::contaAtual(_servicos.loja);
    if (conta.isEmpty()) {
        _chip->hide();
        setFixedHeight(0);
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    _chip->show();
    CoordenadorMemoriaProjeto& c = _servicos.coordenador;
    const QString chave = SessaoMemoriaProjeto::chaveDe(conta, _projeto);
    std::function<void()> tocar;
    if (_conversa && _conversa->conta.trimmed().toLower() == conta) {
        QPointer<IndicadorMemoriaDoProjeto> eu = this;
        tocar = [eu] {
            if (eu && eu->_conversa)
                eu->_pagina = memoria_projeto_ui::abrirMemoriaDoProjeto(eu, eu->_anfitriao, eu->_projeto,
                                                                        *eu->_conversa, eu->_turnos, eu->_servicos);
        };
    }
    _chip->mudar(c.atualizacoes.value(chave), c.propostas.contains(chave), std::move(tocar));
}

// ---- Page

MemoriaProjetoPage::MemoriaProjetoPage(AnfitriaoMemoriaProjeto anfitriao, Projeto projeto, Conversation conversa,
                                       QWidget* pai, TurnosDaMemoria turnos, ServicosDaMemoria servicos)
    : QWidget(pai), _servicos(servicos), _anfitriao(std::move(anfitriao)), _turnos(std::move(turnos)), _projeto(std::move(projeto)),
      _conversa(std::move(conversa)) {
    setObjectName(u"memoriaDoProjeto"_s);
    setAutoFillBackground(true);
    _identidade = memoria_projeto_ui::identidadeDasContas(_anfitriao, _servicos.loja);
    connect(&_servicos.coordenador, &CoordenadorMemoriaProjeto::mudou, this, &MemoriaProjetoPage::conferirIdentidade);
    const tema::Cores& c = tema::atual().cores();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    v->setSpacing(tema::espaco::m);

    auto* topo = new QHBoxLayout;
    auto* titulo = componentes::textoSimples(
        t(u"Memória do projeto"), tema::tamanhoDe(tema::Papel::tituloDePagina), c.naSuperficie, true);
    topo->addWidget(titulo, 1);
    auto* recarregarBotao = componentes::botao(t(u"Recarregar"), nullptr, this);
    recarregarBotao->setObjectName(u"recarregar"_s);
    connect(recarregarBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(recarregar(), u"[memoria-projeto] "_s); });
    topo->addWidget(recarregarBotao);
    _recarregar = recarregarBotao;
    v->addLayout(topo);
    auto* nome = componentes::rotuloDeTexto(projeto::nomeVisivel(_projeto), this);
    nome->setObjectName(u"projeto"_s);
    v->addWidget(nome);
    _chip = new ChipEstadoMemoriaProjeto(std::nullopt, false, {}, this);
    v->addWidget(_chip);
    auto* nota = componentes::rotulo(
        t(u"AGENTS.md centraliza a memória do Lumora. CLAUDE.md e GEMINI.md podem apontar para ele.") + u' ' +
            t(u"Memória do projeto: instruções do projeto, não do sistema."),
        "secundario", this);
    nota->setWordWrap(true);
    v->addWidget(nota);
    _aviso = componentes::rotuloDeTexto(QString(), this);
    _aviso->setObjectName(u"aviso"_s);
    _aviso->setWordWrap(true);
    _aviso->setStyleSheet(componentes::estiloDeTextoSimples(13, c.erro));
    _aviso->hide();
    v->addWidget(_aviso);
    // A thin bar while an action runs (going back or joining can take a while on a server).
    auto* progresso = new QProgressBar(this);
    progresso->setObjectName(u"progresso"_s);
    progresso->setRange(0, 0);
    progresso->setTextVisible(false);
    progresso->setFixedHeight(tema::espaco::xs);
    progresso->setAccessibleName(t(u"Operação em andamento"));
    progresso->hide();
    v->addWidget(progresso);
    _progresso = progresso;

    // The pending proposal.
    _caixaDaProposta = new QWidget(this);
    _caixaDaProposta->setObjectName(u"proposta"_s);
    auto* pv = new QVBoxLayout(_caixaDaProposta);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(tema::espaco::p);
    // The heading with the two answers beside it.
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::textoSimples(t(u"Prévia das alterações"), tema::Papel::tituloDeLista,
                                                c.naSuperficie, true),
                      1);
    pv->addLayout(cabeca);
    auto* explica = componentes::rotulo(t(u"O Lumora propõe uma alteração; revise o diff antes de aceitar."),
                                        "secundario", _caixaDaProposta);
    explica->setWordWrap(true);
    pv->addWidget(explica);
    _diff = new TextoMemoriaPaginado(QString(), _caixaDaProposta);
    _diff->visor()->setObjectName(u"diff"_s);
    _diff->setMinimumHeight(150);
    pv->addWidget(_diff);
    QHBoxLayout* botoes = cabeca;
    auto* rejeitarBotao = componentes::botao(t(u"Rejeitar"), nullptr, _caixaDaProposta);
    rejeitarBotao->setObjectName(u"rejeitar"_s);
    connect(rejeitarBotao, &QPushButton::clicked, this, [this] { rejeitar(); });
    botoes->addWidget(rejeitarBotao);
    auto* aceitarBotao = componentes::botao(t(u"Aceitar alterações"), "primario", _caixaDaProposta);
    aceitarBotao->setObjectName(u"aceitar"_s);
    connect(aceitarBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(aceitar(), u"[memoria-projeto] "_s); });
    botoes->addWidget(aceitarBotao);
    _caixaDaProposta->hide();
    v->addWidget(_caixaDaProposta);

    _abas = new QTabWidget(this);
    _abas->setObjectName(u"abas"_s);
    v->addWidget(_abas, 1);

    // A new entry for the managed block.
    auto* novaLinha = new QHBoxLayout;
    _entrada = new QPlainTextEdit(this);
    _entrada->setObjectName(u"entrada"_s);
    _entrada->setPlaceholderText(t(u"Nova entrada para a memória"));
    _entrada->setFixedHeight(56);
    novaLinha->addWidget(_entrada, 1);
    auto* proporBotao = componentes::botao(t(u"Propor"), nullptr, this);
    proporBotao->setObjectName(u"propor"_s);
    connect(proporBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(propor(_entrada->toPlainText()), u"[memoria-projeto] "_s); });
    novaLinha->addWidget(proporBotao, 0, Qt::AlignTop);
    v->addLayout(novaLinha);

    // The two preferences, side by side.
    auto* preferencias = new QHBoxLayout;
    preferencias->setSpacing(tema::espaco::g);
    v->addLayout(preferencias);
    auto preferencia = [this, preferencias, &c](const QString& titulo, const QString& explicacao, const QString& chave) {
        auto* caixa = new QWidget(this);
        caixa->setObjectName(u"linha-"_s + chave);
        auto* linha = new QHBoxLayout(caixa);
        linha->setContentsMargins(0, 0, 0, 0);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie));
        auto* e = componentes::rotulo(explicacao, "secundario", this);
        e->setWordWrap(true);
        textos->addWidget(e);
        linha->addLayout(textos, 1);
        auto* interruptor = new Interruptor(this);
        interruptor->setObjectName(chave);
        interruptor->setAccessibleName(titulo);
        linha->addWidget(interruptor, 0, Qt::AlignTop);
        preferencias->addWidget(caixa, 1);
        connect(interruptor, &QAbstractButton::toggled, this, [this, chave](bool ligado) {
            if (_mostrando) return;
            assincrono::soltar(_gravarPreferencia(chave, ligado), u"[memoria-projeto] "_s);
        });
        return interruptor;
    };
    _automatica = preferencia(
        t(u"Atualizar sozinho"),
        t(u"Aplica as propostas às seções do Lumora sem pedir confirmação. O conteúdo do usuário é "
          u"preservado."),
        u"automatica"_s);
    _checkpoints =
        preferencia(t(u"Checkpoints automáticos"),
                    t(u"Salva etapas na branch de trabalho do Lumora, sem push e sem alterar sua branch."),
                    u"checkpoints"_s);
    mostrar(DadosPainelMemoriaProjeto::aguardando());
}

QCoro::Task<std::shared_ptr<SessaoMemoriaProjeto>> MemoriaProjetoPage::_sessao() {
    CoordenadorMemoriaProjeto& coordenador = _servicos.coordenador;
    AnfitriaoMemoriaProjeto anfitriao = _anfitriao;
    const Conversation conversa = _conversa;
    const Projeto projeto = _projeto;
    co_return co_await coordenador.abrir(std::move(anfitriao), Zona{}, conversa, projeto);
}

QCoro::Task<> MemoriaProjetoPage::_gravarPreferencia(QString chave, bool ligado) {
    QPointer<MemoriaProjetoPage> eu = this;
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        co_await s->preferencia(chave, ligado);
    } catch (...) {
        if (eu) eu->_falhou(t(u"A operação não foi concluída. Recarregue o projeto e tente novamente."));
    }
}

void MemoriaProjetoPage::_falhou(const QString& texto) {
    // A failure that ends after the accounts changed is not this page's any more.
    if (_invalidada) return;
    _aviso->setStyleSheet(componentes::estiloDeTextoSimples(13, tema::atual().cores().erro));
    _aviso->setText(texto);
    _aviso->show();
}

void MemoriaProjetoPage::conferirIdentidade() {
    if (_invalidada || memoria_projeto_ui::identidadeDasContas(_anfitriao, _servicos.loja) == _identidade) return;
    _invalidada = true;
    // A load still running finds another count and publishes nothing; what was typed, the
    // tab chosen and an action's wait belonged to the other identity.
    ++_cargas;
    _entrada->clear();
    _ocupar(false);
    mostrar(DadosPainelMemoriaProjeto::aguardando());
    _abas->setCurrentIndex(0);
    if (_recarregar) _recarregar->setEnabled(false);
}

QCoro::Task<> MemoriaProjetoPage::recarregar() {
    CheckpointsComandos& comandos = _servicos.comandos;
    CoordenadorMemoriaProjeto& coordenador = _servicos.coordenador;
    conferirIdentidade();
    if (_invalidada) co_return;
    QPointer<MemoriaProjetoPage> eu = this;
    // Only the newest load publishes: an older one that ends later, with its data or with
    // the waiting state of its failure, never replaces what a newer one showed.
    const int minha = ++_cargas;
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        const TurnosDaMemoria turnos = _turnos;
        const DadosPainelMemoriaProjeto d = co_await memoria_projeto_ui::carregarDados(s, turnos, comandos);
        if (!eu || eu->_cargas != minha) co_return;
        coordenador.atualizacoes.insert(s->chave(), d.atualizadaEm);
        mostrar(d);
    } catch (...) {
        // Until a load published, any failure leaves the waiting state (a project this computer
        // cannot reach, a device's folder); afterwards a failed reload keeps the data shown and
        // says so in the one generic sentence (an error code is never what a person reads).
        if (eu && eu->_cargas == minha) {
            if (!_dados.gravacaoLiberada)
                mostrar(DadosPainelMemoriaProjeto::aguardando());
            else
                _falhou(t(u"A operação não foi concluída. Recarregue o projeto e tente novamente."));
        }
    }
    if (eu) Q_EMIT eu->carregada();
}

void MemoriaProjetoPage::mostrar(const DadosPainelMemoriaProjeto& d) {
    _dados = d;
    _mostrando = true;
    _chip->mudar(d.atualizadaEm, d.proposta.has_value(), {});
    _aviso->setStyleSheet(componentes::estiloDeTextoSimples(13, tema::atual().cores().erro));
    _aviso->setText(d.aviso.value_or(QString()));
    _aviso->setVisible(d.aviso.has_value());
    _caixaDaProposta->setVisible(d.proposta.has_value());
    _diff->definirTexto(d.proposta ? d.proposta->diff : QString());
    _entrada->setEnabled(d.gravacaoLiberada);
    // A pending proposal is shown without writing, but neither accepted nor rejected.
    for (const QString& nome : {u"aceitar"_s, u"rejeitar"_s})
        if (auto* b = _caixaDaProposta->findChild<QPushButton*>(nome)) b->setVisible(d.gravacaoLiberada);
    if (auto* b = findChild<QPushButton*>(u"propor"_s)) b->setEnabled(d.gravacaoLiberada);
    _automatica->setEnabled(d.gravacaoLiberada);
    _checkpoints->setEnabled(d.gravacaoLiberada);
    _automatica->setChecked(d.automatica);
    _checkpoints->setChecked(d.checkpointsAutomaticos);
    // Without git there is no point to save: the Checkpoints tab says so instead.
    if (QWidget* linha = findChild<QWidget*>(u"linha-checkpoints"_s))
        linha->setVisible(d.repositorioGit || !d.gravacaoLiberada);

    const int atual = _abas->currentIndex();
    while (_abas->count() > 0) {
        QWidget* w = _abas->widget(0);
        _abas->removeTab(0);
        w->deleteLater();
    }
    auto* memoria = new QWidget;
    auto* mv = new QVBoxLayout(memoria);
    mv->setContentsMargins(0, tema::espaco::p, 0, 0);
    if (d.memoria) {
        auto* texto = new TextoMemoriaPaginado(*d.memoria, memoria);
        texto->visor()->setObjectName(u"texto-da-memoria"_s);
        mv->addWidget(texto, 1);
    } else {
        mv->addWidget(componentes::rotulo(t(u"Nenhuma memória criada."), "secundario", memoria));
        mv->addStretch(1);
    }
    _abas->addTab(memoria, t(u"Memória"));
    _abas->addTab(abaDeDocumentos(d.diarios, t(u"Nenhuma entrada no diário."), nullptr), t(u"Diário"));
    _abas->addTab(_abaDosCheckpoints(d), t(u"Checkpoints"));
    _abas->addTab(abaDeDocumentos(d.resumos, t(u"Nenhum resumo salvo."), nullptr), t(u"Resumos"));
    if (atual >= 0 && atual < _abas->count()) _abas->setCurrentIndex(atual);
    _mostrando = false;
}

QCoro::Task<> MemoriaProjetoPage::propor(QString entrada) {
    CoordenadorMemoriaProjeto& coordenador = _servicos.coordenador;
    // A blank entry, or a page that may not write, asks nothing.
    if (entrada.trimmed().isEmpty() || !_dados.gravacaoLiberada || _ocupado) co_return;
    QPointer<MemoriaProjetoPage> eu = this;
    const QString generica = t(u"A operação não foi concluída. Recarregue o projeto e tente novamente.");
    // One action at a time: a second press while this one runs is ignored.
    _ocupar(true);
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        const PropostaMemoriaProjeto p = co_await s->memoria->proporAtualizacao(s->zona, entrada);
        s->validar();
        CoordenadorMemoriaProjeto& c = coordenador;
        c.propostas.insert(s->chave(), p);
        c.avisar();
        // Another identity since it started: the proposal is kept by the coordinator, not shown here.
        if (!eu || eu->_invalidada) co_return;
        _entrada->clear();
        DadosPainelMemoriaProjeto d = _dados;
        d.proposta = PropostaPainelMemoriaProjeto{p.diff, p};
        _ocupar(false);
        mostrar(d);
    } catch (...) {
        // Every failure (an entry holding the block's markers, a file too large, another
        // account) reads the same: the entry stays typed for another try.
        if (eu) _falhou(generica);
    }
    if (eu) eu->_ocupar(false);
}

QCoro::Task<> MemoriaProjetoPage::aceitar() {
    if (!_dados.proposta || !_dados.gravacaoLiberada || _ocupado) co_return;
    QPointer<MemoriaProjetoPage> eu = this;
    const PropostaMemoriaProjeto p = _dados.proposta->proposta;
    _ocupar(true);
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        co_await s->aplicar(p);
    } catch (...) {
        if (eu) {
            eu->_ocupar(false);
            eu->_falhou(t(u"A operação não foi concluída. Recarregue o projeto e tente novamente."));
        }
        co_return;
    }
    if (!eu) co_return;
    // Busy until the reload that follows has ended too.
    co_await eu->recarregar();
    if (eu) eu->_ocupar(false);
}

void MemoriaProjetoPage::rejeitar() {
    // Without writing (another account, no executor) the proposal is only shown: the key of
    // the present account would name someone else's.
    if (!_dados.gravacaoLiberada || _ocupado) return;
    CoordenadorMemoriaProjeto& c = _servicos.coordenador;
    c.propostas.remove(SessaoMemoriaProjeto::chaveDe(memoria_projeto_ui::contaAtual(_servicos.loja), _projeto));
    c.avisar();
    DadosPainelMemoriaProjeto d = _dados;
    d.proposta.reset();
    mostrar(d);
}

QWidget* MemoriaProjetoPage::_abaDosCheckpoints(const DadosPainelMemoriaProjeto& d) {
    const tema::Cores& c = tema::atual().cores();
    auto* aba = new QWidget;
    auto* v = new QVBoxLayout(aba);
    v->setContentsMargins(0, tema::espaco::p, 0, 0);
    v->setSpacing(tema::espaco::p);
    if (!d.repositorioGit && d.gravacaoLiberada)
        v->addWidget(
            componentes::rotulo(t(u"Projeto sem Git: checkpoints Git indisponíveis."), "secundario", aba));
    if (d.checkpoints.isEmpty()) {
        v->addWidget(componentes::rotulo(t(u"Nenhum checkpoint disponível."), "secundario", aba));
        v->addStretch(1);
        return aba;
    }
    auto* rolagem = new QScrollArea(aba);
    rolagem->setObjectName(u"checkpoints"_s);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tab's own background shows through, as behind the notice above.
    rolagem->viewport()->setAutoFillBackground(false);
    rolagem->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget#listaDeCheckpoints { background: transparent; }"_s);
    auto* lista = new QWidget;
    lista->setAutoFillBackground(false);
    lista->setObjectName(u"listaDeCheckpoints"_s);
    auto* col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, tema::espaco::p, 0);
    col->setSpacing(0);
    bool primeira = true;
    for (const CheckpointPainelMemoriaProjeto& p : d.checkpoints) {
        if (!primeira) col->addWidget(componentes::divisor(lista));
        primeira = false;
        auto* linha = new QWidget(lista);
        linha->setObjectName(u"checkpoint"_s);
        linha->setProperty("checkpoint", p.id);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
        h->setSpacing(tema::espaco::m);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        // The label is the point's description (outside text): plain, one line per label.
        auto* rotulo = componentes::textoSimples(p.rotulo, tema::Papel::tituloDeLista, c.naSuperficie);
        rotulo->setObjectName(u"rotulo"_s);
        rotulo->setWordWrap(true);
        textos->addWidget(rotulo);
        auto* id = componentes::textoSimples(p.id, 11, c.naSuperficieVariante, false, tema::familiaMonoespacada());
        id->setObjectName(u"id"_s);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long id is cut at the row's edge rather than widening the list.
        id->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        id->setMinimumWidth(0);
        textos->addWidget(id);
        auto* quando = componentes::textoSimples(p.momento.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s),
                                                 tema::Papel::legenda, c.naSuperficieVariante);
        quando->setObjectName(u"quando"_s);
        textos->addWidget(quando);
        h->addLayout(textos, 1);
        if (d.gravacaoLiberada) {
            auto* botao = componentes::botao(t(p.desfazer ? u"Desfazer esta etapa" : u"Voltar a este ponto"),
                                             "contorno", linha);
            botao->setObjectName(u"restaurar"_s);
            botao->setProperty("checkpoint", p.id);
            botao->setEnabled(!_ocupado);
            const CheckpointPainelMemoriaProjeto entrada = p;
            connect(botao, &QPushButton::clicked, this,
                    [this, entrada] { assincrono::soltar(restaurar(entrada), u"[memoria-projeto] checkpoint: "_s); });
            h->addWidget(botao, 0, Qt::AlignVCenter);
        }
        // A git point also joins the person's branch.
        if (d.gravacaoLiberada && d.repositorioGit && !p.desfazer) {
            auto* juntarBotao = componentes::botao(t(u"Juntar na minha branch"), "contorno", linha);
            juntarBotao->setObjectName(u"juntar"_s);
            juntarBotao->setProperty("checkpoint", p.id);
            juntarBotao->setEnabled(!_ocupado);
            const CheckpointPainelMemoriaProjeto entrada = p;
            connect(juntarBotao, &QPushButton::clicked, this,
                    [this, entrada] { assincrono::soltar(juntar(entrada), u"[memoria-projeto] junção: "_s); });
            h->addWidget(juntarBotao, 0, Qt::AlignVCenter);
        }
        col->addWidget(linha);
    }
    col->addStretch(1);
    rolagem->setWidget(lista);
    v->addWidget(rolagem, 1);
    return aba;
}

void MemoriaProjetoPage::_ocupar(bool ocupado) {
    _ocupado = ocupado;
    if (_recarregar) _recarregar->setEnabled(!ocupado && !_invalidada);
    for (const QString& nome : {u"restaurar"_s, u"juntar"_s})
        for (QPushButton* b : findChildren<QPushButton*>(nome))
            b->setEnabled(!ocupado && _dados.gravacaoLiberada);
    if (_progresso) _progresso->setVisible(ocupado);
}

QCoro::Task<> MemoriaProjetoPage::restaurar(CheckpointPainelMemoriaProjeto entrada) {
    CheckpointsComandos& comandos = _servicos.comandos;
    if (_ocupado || !_dados.gravacaoLiberada) co_return;
    QPointer<MemoriaProjetoPage> eu = this;
    const DadosPainelMemoriaProjeto dados = _dados;
    const TurnosDaMemoria turnos = _turnos;
    const QString generica = t(u"A operação não foi concluída. Recarregue o projeto e tente novamente.");
    _ocupar(true);
    _aviso->hide();
    // What will change is read first, so the question shows it.
    std::shared_ptr<SessaoMemoriaProjeto> s;
    QStringList mudancas;
    try {
        s = co_await _sessao();
        mudancas = co_await memoria_projeto_ui::mudancasDoCheckpoint(s, dados, entrada);
    } catch (...) {
        depuracao::escrever(u"[memoria-projeto] prévia do checkpoint: "_s +
                            depuracao::textoDoErro(std::current_exception()));
        if (!eu) co_return;
        _ocupar(false);
        _falhou(generica);
        co_return;
    }
    if (!eu) co_return;
    const bool sim = co_await _confirmar(entrada, mudancas, false);
    if (!eu) co_return;
    if (!sim || !s->valida()) {
        _ocupar(false);
        co_return;
    }
    QString falha;
    QString feito;
    try {
        const std::optional<ResultadoDeRestauracao> r =
            co_await memoria_projeto_ui::restaurarCheckpoint(s, dados, entrada, turnos, comandos);
        if (!r) {
            feito = idioma::t(u"Nenhum arquivo mudou."_s);
        } else if (!r->concluiu()) {
            // Never a success for what stayed as it was: the files left alone are named.
            QStringList linhas{generica, idioma::t(u"Não consegui restaurar:"_s)};
            for (const QString& x : r->conflitos + r->erros)
                linhas << relativoAoProjeto(s->projeto, x);
            falha = linhas.join(u'\n');
        } else {
            feito = QString::number(r->restaurados.size()) + u' ' + idioma::t(u"arquivo(s) restaurado(s)."_s);
        }
    } catch (...) {
        depuracao::escrever(u"[memoria-projeto] checkpoint: "_s + depuracao::textoDoErro(std::current_exception()));
        falha = generica;
    }
    if (!eu) co_return;
    co_await recarregar();
    if (!eu) co_return;
    _ocupar(false);
    // The accounts changed while it ran: the waiting page says nothing of it.
    if (_invalidada) co_return;
    if (!falha.isEmpty()) {
        _falhou(falha);
    } else {
        _aviso->setStyleSheet(componentes::estiloDeTextoSimples(13, tema::atual().cores().naSuperficie));
        _aviso->setText(feito);
        _aviso->show();
    }
}

QCoro::Task<bool> MemoriaProjetoPage::_confirmar(CheckpointPainelMemoriaProjeto entrada, QStringList mudancas,
                                                 bool juntar) {
    QPointer<ConfirmacaoDoCheckpoint> pergunta = new ConfirmacaoDoCheckpoint(entrada, mudancas, window(), juntar);
    // The answer, or the question gone with its window: either ends the wait, so no action
    // waits for good on a question nobody can answer.
    const auto respondida = std::make_shared<SinalDeFim>();
    const auto resposta = std::make_shared<int>(QDialog::Rejected);
    connect(pergunta, &QDialog::finished, respondida.get(), [respondida, resposta](int r) {
        *resposta = r;
        respondida->completar();
    });
    connect(pergunta, &QObject::destroyed, respondida.get(), [respondida] { respondida->completar(); });
    pergunta->open();
    co_await respondida->aguardar();
    if (pergunta) pergunta->deleteLater();
    co_return *resposta == QDialog::Accepted;
}

QCoro::Task<> MemoriaProjetoPage::juntar(CheckpointPainelMemoriaProjeto entrada) {
    if (_ocupado || !_dados.gravacaoLiberada || !_dados.repositorioGit || entrada.desfazer) co_return;
    QPointer<MemoriaProjetoPage> eu = this;
    const DadosPainelMemoriaProjeto dados = _dados;
    const QString generica = t(u"A operação não foi concluída. Recarregue o projeto e tente novamente.");
    _ocupar(true);
    _aviso->hide();
    std::shared_ptr<SessaoMemoriaProjeto> s;
    try {
        s = co_await _sessao();
    } catch (...) {
        if (!eu) co_return;
        _ocupar(false);
        _falhou(generica);
        co_return;
    }
    if (!eu) co_return;
    const QStringList nenhuma;
    const bool sim = co_await _confirmar(entrada, nenhuma, true);
    if (!eu) co_return;
    if (!sim || !s->valida()) {
        _ocupar(false);
        co_return;
    }
    QString falha;
    try {
        co_await memoria_projeto_ui::juntarPonto(s, dados, entrada);
    } catch (...) {
        const std::exception_ptr erro = std::current_exception();
        depuracao::escrever(u"[memoria-projeto] junção: "_s + depuracao::textoDoErro(erro));
        // The reason stays beside the generic sentence (a code such as "checkpoint_not_latest"),
        // so the person can tell a point that is no longer the newest from a failed step.
        QString motivo;
        try {
            std::rethrow_exception(erro);
        } catch (const ErroDeEstado& e) {
            motivo = e.mensagem().trimmed();
        } catch (...) {
            motivo = depuracao::textoDoErro(erro).remove(u"FormatException: "_s).trimmed();
        }
        falha = motivo.isEmpty() ? generica : generica + u'\n' + motivo;
    }
    if (!eu) co_return;
    co_await recarregar();
    if (!eu) co_return;
    _ocupar(false);
    // The accounts changed while it ran: the waiting page says nothing of it.
    if (_invalidada) co_return;
    if (!falha.isEmpty()) {
        _falhou(falha);
    } else {
        _aviso->setStyleSheet(componentes::estiloDeTextoSimples(13, tema::atual().cores().naSuperficie));
        _aviso->setText(t(u"Trabalho integrado na sua branch."));
        _aviso->show();
    }
}

// ---- The question before restoring

ConfirmacaoDoCheckpoint::ConfirmacaoDoCheckpoint(const CheckpointPainelMemoriaProjeto& entrada,
                                                 const QStringList& mudancas, QWidget* pai, bool juntar)
    : QDialog(pai) {
    setObjectName(u"confirmarCheckpoint"_s);
    _texto = entrada.rotulo + u"\n\n"_s +
             t(juntar ? u"Confirme para integrar o trabalho selecionado na sua branch."
                      : u"Confirme para aplicar o checkpoint selecionado.");
    const componentes::BotoesDaConfirmacao botoes = componentes::montarConfirmacao(
        this, t(juntar ? u"Confirmar integração na sua branch?" : u"Confirmar retorno ao checkpoint?"),
        _texto, tema::atual().cores().primaria, t(u"Cancelar"), t(u"Confirmar"), "preenchido");
    _cancelar = botoes.recusar;
    _confirmar = botoes.aceitar;
    _cancelar->setObjectName(u"cancelar"_s);
    _confirmar->setObjectName(u"confirmar"_s);
    // A join leaves the working files as they are: there is no list of files.
    if (juntar) return;
    // The files that will change, as plain text, above the buttons.
    auto* coluna = qobject_cast<QVBoxLayout*>(layout());
    const int antesDosBotoes = coluna->count() - 1;
    auto* titulo = componentes::rotulo(mudancas.isEmpty() ? idioma::t(u"Nenhum arquivo vai mudar."_s)
                                                          : idioma::t(u"Arquivos que vão mudar:"_s),
                                       "secundario", this);
    titulo->setObjectName(u"tituloDasMudancas"_s);
    coluna->insertWidget(antesDosBotoes, titulo);
    if (!mudancas.isEmpty()) {
        _lista = visorDeTexto(mudancas.join(u'\n'), this);
        _lista->setObjectName(u"mudancas"_s);
        const int linhas = int(std::min<qsizetype>(mudancas.size(), 8));
        // Room for the lines and the box's own padding; more than eight scroll.
        _lista->setFixedHeight(_lista->fontMetrics().lineSpacing() * linhas + 48);
        _lista->setVerticalScrollBarPolicy(mudancas.size() > 8 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        coluna->insertWidget(antesDosBotoes + 1, _lista);
    }
}

QString ConfirmacaoDoCheckpoint::texto() const {
    return _texto;
}

QString ConfirmacaoDoCheckpoint::mudancas() const {
    return _lista ? _lista->toPlainText() : QString();
}
