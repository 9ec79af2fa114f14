#include "ui/projeto/memoria_projeto_ui.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/memoria_projeto/textos_memoria_projeto.h"
#include "core/projetos/checkpoints_comandos.h"
#include "core/projetos/checkpoints_git_projeto.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using textos_memoria_projeto::textoMemoriaProjeto;

namespace {

QString textoDaMemoria(const char16_t* portugues) {
    return textoMemoriaProjeto(QString::fromUtf16(portugues));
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
    QStringList partes;
    for (const DocumentoPainelMemoriaProjeto& d : docs)
        partes << u"── "_s + d.nome + u" ──\n"_s + d.texto;
    v->addWidget(visorDeTexto(partes.join(u"\n\n"_s), aba), 1);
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
    if (pendente) return textoDaMemoria(u"Proposta pendente");
    if (!atualizadaEm) return textoDaMemoria(u"Ainda não atualizada");
    return textoDaMemoria(u"Atualizada em") + u' ' + atualizadaEm->toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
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
    setAccessibleDescription(_tocar ? textoDaMemoria(u"Memória do projeto") : QString());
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
    d.aviso = textoDaMemoria(u"Aguardando executor do projeto.");
    return d;
}

QString memoria_projeto_ui::contaAtual() {
    try {
        Store& s = Store::instance();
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

QCoro::Task<DadosPainelMemoriaProjeto> memoria_projeto_ui::carregarDados(std::shared_ptr<SessaoMemoriaProjeto> s) {
    const EstadoMemoriaProjeto e = co_await s->memoria->carregar(s->zona);
    s->validar();
    DadosPainelMemoriaProjeto d;
    d.memoria = e.texto;
    for (const DocumentoMemoriaProjeto& x : e.diarios)
        d.diarios << DocumentoPainelMemoriaProjeto{x.caminho, x.texto};
    for (const DocumentoMemoriaProjeto& x : e.resumos)
        d.resumos << DocumentoPainelMemoriaProjeto{x.caminho, x.texto};
    d.atualizadaEm = e.atualizadaEm;
    CoordenadorMemoriaProjeto& c = CoordenadorMemoriaProjeto::instance();
    if (const auto it = c.propostas.constFind(s->chave()); it != c.propostas.cend())
        d.proposta = PropostaPainelMemoriaProjeto{it->diff, *it};
    if (const auto it = c.avisos.constFind(s->chave()); it != c.avisos.cend()) d.aviso = *it;
    d.gravacaoLiberada = true;
    const PreferenciasDaMemoria prefs = s->preferencias();
    d.automatica = prefs.automatica;
    d.checkpointsAutomaticos = prefs.checkpoints;
    try {
        d.repositorioGit = co_await s->_temRepositorioGit(s->zona);
    } catch (...) {
        d.repositorioGit = false;
    }
    // The points to go back to: command checkpoints, backups of going back, git points.
    try {
        const std::shared_ptr<EscopoCheckpointComando> escopo = s->escopoDeComandos(s->conversa.id);
        const QList<RegistroCheckpointComando> comandos = co_await CheckpointsComandos::instance().listar(escopo);
        for (const RegistroCheckpointComando& r : comandos)
            d.checkpoints << CheckpointPainelMemoriaProjeto{u"observado:"_s + r.id, textoDaMemoria(u"Estado observado após comando"),
                                                            QDateTime::fromMSecsSinceEpoch(r.checkpoint.criadoEm), true};
    } catch (...) {
        depuracao::escrever(u"[memoria-projeto] checkpoints de comando: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (d.repositorioGit) {
        try {
            auto eu = s;
            CheckpointsGitProjeto git(s->projeto, s->zona, [eu] { eu->validar(); });
            const QList<CheckpointDoTurno> backups = co_await git.listarBackups();
            for (const CheckpointDoTurno& b : backups)
                d.checkpoints << CheckpointPainelMemoriaProjeto{u"backup:"_s + b.id, textoDaMemoria(u"Desfazer esta etapa"),
                                                                QDateTime::fromMSecsSinceEpoch(b.criadoEm), true};
            const QList<PontoGitProjeto> pontos = co_await git.listar();
            for (const PontoGitProjeto& p : pontos)
                d.checkpoints << CheckpointPainelMemoriaProjeto{p.id, p.descricao, p.criadoEm, false};
        } catch (...) {
            depuracao::escrever(u"[memoria-projeto] pontos git: "_s + depuracao::textoDoErro(std::current_exception()));
        }
    }
    s->validar();
    co_return d;
}

void memoria_projeto_ui::abrirMemoriaDoProjeto(QWidget* contexto, AnfitriaoMemoriaProjeto anfitriao, Projeto projeto,
                                               Conversation conversa) {
    auto* dialogo = new QDialog(contexto ? contexto->window() : nullptr);
    dialogo->setObjectName(u"dialogoMemoriaDoProjeto"_s);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowTitle(textoDaMemoria(u"Memória do projeto"));
    auto* v = new QVBoxLayout(dialogo);
    v->setContentsMargins(0, 0, 0, 0);
    auto* pagina = new MemoriaProjetoPage(std::move(anfitriao), std::move(projeto), std::move(conversa), dialogo);
    v->addWidget(pagina);
    dialogo->resize(760, 760);
    dialogo->show();
    assincrono::soltar(pagina->recarregar(), u"[memoria-projeto] "_s);
}

// ---- Indicator

IndicadorMemoriaDoProjeto::IndicadorMemoriaDoProjeto(Projeto projeto, QString conversaId,
                                                     AnfitriaoMemoriaProjeto anfitriao, QWidget* pai)
    : QWidget(pai), _projeto(std::move(projeto)), _conversaId(std::move(conversaId)),
      _anfitriao(std::move(anfitriao)) {
    setObjectName(u"indicadorMemoria"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    // The whole line: the text wraps only when the line is too narrow for it.
    _chip = new ChipEstadoMemoriaProjeto(std::nullopt, false, {}, this);
    h->addWidget(_chip, 1);
    connect(&CoordenadorMemoriaProjeto::instance(), &CoordenadorMemoriaProjeto::mudou, this,
            &IndicadorMemoriaDoProjeto::mudou);
    _desenhar();
    assincrono::soltar(_carregar(), u"[memoria-projeto] indicador: "_s);
}

IndicadorMemoriaDoProjeto::~IndicadorMemoriaDoProjeto() {
    // A load still running finds another count and changes nothing.
    ++_cargas;
}

QStringList IndicadorMemoriaDoProjeto::_identidadeAtual() const {
    Store& s = Store::instance();
    const QString geracao = s.preferenciasCarregadas() ? QString::number(s.geracaoContaLocal()) : QString();
    const std::optional<QString> id = _anfitriao.contaId ? _anfitriao.contaId() : std::nullopt;
    return {memoria_projeto_ui::contaAtual(), geracao, id.value_or(QString()), _projeto.identidadeNoCatalogo(),
            _conversaId};
}

void IndicadorMemoriaDoProjeto::mudou() {
    if (_identidadeAtual() != _identidade) assincrono::soltar(_carregar(), u"[memoria-projeto] indicador: "_s);
    _desenhar();
}

QCoro::Task<> IndicadorMemoriaDoProjeto::_carregar() {
    const int minha = ++_cargas;
    _identidade = _identidadeAtual();
    const QString conta = memoria_projeto_ui::contaAtual();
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
            co_await CoordenadorMemoriaProjeto::instance().abrir(std::move(anfitriao), Zona{}, conversa, projeto);
        const EstadoMemoriaProjeto e = co_await s->memoria->carregar(s->zona);
        if (eu && eu->_cargas == minha && s->valida()) {
            CoordenadorMemoriaProjeto::instance().atualizacoes.insert(s->chave(), e.atualizadaEm);
            eu->_desenhar();
        }
    } catch (...) {
        // The chip keeps showing the coordinator's values.
    }
    if (eu) Q_EMIT eu->carregado();
}

void IndicadorMemoriaDoProjeto::_desenhar() {
    const QString conta = memoria_projeto_ui::contaAtual();
    if (conta.isEmpty()) {
        _chip->hide();
        setFixedHeight(0);
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    _chip->show();
    CoordenadorMemoriaProjeto& c = CoordenadorMemoriaProjeto::instance();
    const QString chave = SessaoMemoriaProjeto::chaveDe(conta, _projeto);
    std::function<void()> tocar;
    if (_conversa && _conversa->conta.trimmed().toLower() == conta) {
        QPointer<IndicadorMemoriaDoProjeto> eu = this;
        tocar = [eu] {
            if (eu && eu->_conversa)
                memoria_projeto_ui::abrirMemoriaDoProjeto(eu, eu->_anfitriao, eu->_projeto, *eu->_conversa);
        };
    }
    _chip->mudar(c.atualizacoes.value(chave), c.propostas.contains(chave), std::move(tocar));
}

// ---- Page

MemoriaProjetoPage::MemoriaProjetoPage(AnfitriaoMemoriaProjeto anfitriao, Projeto projeto, Conversation conversa,
                                       QWidget* pai)
    : QWidget(pai), _anfitriao(std::move(anfitriao)), _projeto(std::move(projeto)), _conversa(std::move(conversa)) {
    setObjectName(u"memoriaDoProjeto"_s);
    setAutoFillBackground(true);
    const tema::Cores& c = tema::atual().cores();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    v->setSpacing(tema::espaco::m);

    auto* topo = new QHBoxLayout;
    auto* titulo = componentes::textoSimples(textoDaMemoria(u"Memória do projeto"), tema::tamanhoDe(tema::Papel::tituloDePagina),
                                             c.naSuperficie, true);
    topo->addWidget(titulo, 1);
    auto* recarregarBotao = componentes::botao(textoDaMemoria(u"Recarregar"), nullptr, this);
    recarregarBotao->setObjectName(u"recarregar"_s);
    connect(recarregarBotao, &QPushButton::clicked, this,
            [this] { assincrono::soltar(recarregar(), u"[memoria-projeto] "_s); });
    topo->addWidget(recarregarBotao);
    v->addLayout(topo);
    auto* nome = componentes::rotuloDeTexto(projeto::nomeVisivel(_projeto), this);
    nome->setObjectName(u"projeto"_s);
    v->addWidget(nome);
    _chip = new ChipEstadoMemoriaProjeto(std::nullopt, false, {}, this);
    v->addWidget(_chip);
    auto* nota = componentes::rotulo(
        textoDaMemoria(u"AGENTS.md centraliza a memória do Lumora. CLAUDE.md e GEMINI.md podem apontar para ele.") + u' ' +
            textoDaMemoria(u"Memória do projeto: instruções do projeto, não do sistema."),
        "secundario", this);
    nota->setWordWrap(true);
    v->addWidget(nota);
    _aviso = componentes::rotuloDeTexto(QString(), this);
    _aviso->setObjectName(u"aviso"_s);
    _aviso->setWordWrap(true);
    _aviso->setStyleSheet(componentes::estiloDeTextoSimples(13, c.erro));
    _aviso->hide();
    v->addWidget(_aviso);

    // The pending proposal.
    _caixaDaProposta = new QWidget(this);
    _caixaDaProposta->setObjectName(u"proposta"_s);
    auto* pv = new QVBoxLayout(_caixaDaProposta);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(tema::espaco::p);
    // The heading with the two answers beside it.
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::textoSimples(textoDaMemoria(u"Prévia das alterações"), tema::Papel::tituloDeLista,
                                                c.naSuperficie, true),
                      1);
    pv->addLayout(cabeca);
    auto* explica = componentes::rotulo(textoDaMemoria(u"O Lumora propõe uma alteração; revise o diff antes de aceitar."), "secundario",
                                        _caixaDaProposta);
    explica->setWordWrap(true);
    pv->addWidget(explica);
    _diff = visorDeTexto(QString(), _caixaDaProposta);
    _diff->setObjectName(u"diff"_s);
    _diff->setMinimumHeight(150);
    pv->addWidget(_diff);
    QHBoxLayout* botoes = cabeca;
    auto* rejeitarBotao = componentes::botao(textoDaMemoria(u"Rejeitar"), nullptr, _caixaDaProposta);
    rejeitarBotao->setObjectName(u"rejeitar"_s);
    connect(rejeitarBotao, &QPushButton::clicked, this, [this] { rejeitar(); });
    botoes->addWidget(rejeitarBotao);
    auto* aceitarBotao = componentes::botao(textoDaMemoria(u"Aceitar alterações"), "primario", _caixaDaProposta);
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
    _entrada->setPlaceholderText(textoDaMemoria(u"Nova entrada para a memória"));
    _entrada->setFixedHeight(56);
    novaLinha->addWidget(_entrada, 1);
    auto* proporBotao = componentes::botao(textoDaMemoria(u"Propor"), nullptr, this);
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
        auto* linha = new QHBoxLayout;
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
        preferencias->addLayout(linha, 1);
        connect(interruptor, &QAbstractButton::toggled, this, [this, chave](bool ligado) {
            if (_mostrando) return;
            assincrono::soltar(_gravarPreferencia(chave, ligado), u"[memoria-projeto] "_s);
        });
        return interruptor;
    };
    _automatica = preferencia(textoDaMemoria(u"Atualizar sozinho"),
                              textoDaMemoria(u"Aplica as propostas às seções do Lumora sem pedir confirmação. O conteúdo do usuário é "
                                 u"preservado."),
                              u"automatica"_s);
    _checkpoints = preferencia(textoDaMemoria(u"Checkpoints automáticos"),
                               textoDaMemoria(u"Salva etapas na branch de trabalho do Lumora, sem push e sem alterar sua branch."),
                               u"checkpoints"_s);
    mostrar(DadosPainelMemoriaProjeto::aguardando());
}

QCoro::Task<std::shared_ptr<SessaoMemoriaProjeto>> MemoriaProjetoPage::_sessao() {
    AnfitriaoMemoriaProjeto anfitriao = _anfitriao;
    const Conversation conversa = _conversa;
    const Projeto projeto = _projeto;
    co_return co_await CoordenadorMemoriaProjeto::instance().abrir(std::move(anfitriao), Zona{}, conversa, projeto);
}

QCoro::Task<> MemoriaProjetoPage::_gravarPreferencia(QString chave, bool ligado) {
    QPointer<MemoriaProjetoPage> eu = this;
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        co_await s->preferencia(chave, ligado);
    } catch (...) {
        if (eu) eu->_falhou(textoDaMemoria(u"A operação não foi concluída. Recarregue o projeto e tente novamente."));
    }
}

void MemoriaProjetoPage::_falhou(const QString& texto) {
    _aviso->setText(texto);
    _aviso->show();
}

QCoro::Task<> MemoriaProjetoPage::recarregar() {
    QPointer<MemoriaProjetoPage> eu = this;
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        const DadosPainelMemoriaProjeto d = co_await memoria_projeto_ui::carregarDados(s);
        if (!eu) co_return;
        CoordenadorMemoriaProjeto::instance().atualizacoes.insert(s->chave(), d.atualizadaEm);
        mostrar(d);
    } catch (const ErroDeEstado& e) {
        if (!eu) co_return;
        if (e.mensagem() == u"project_executor_unavailable")
            mostrar(DadosPainelMemoriaProjeto::aguardando());
        else
            _falhou(e.mensagem() == u"project_memory_identity_changed"
                        ? textoDaMemoria(u"A operação não foi concluída. Recarregue o projeto e tente novamente.")
                        : e.mensagem());
    } catch (...) {
        if (eu) _falhou(textoDaMemoria(u"A operação não foi concluída. Recarregue o projeto e tente novamente."));
    }
    if (eu) Q_EMIT eu->carregada();
}

void MemoriaProjetoPage::mostrar(const DadosPainelMemoriaProjeto& d) {
    _dados = d;
    _mostrando = true;
    _chip->mudar(d.atualizadaEm, d.proposta.has_value(), {});
    _aviso->setText(d.aviso.value_or(QString()));
    _aviso->setVisible(d.aviso.has_value());
    _caixaDaProposta->setVisible(d.proposta.has_value());
    _diff->setPlainText(d.proposta ? d.proposta->diff : QString());
    _entrada->setEnabled(d.gravacaoLiberada);
    _automatica->setEnabled(d.gravacaoLiberada);
    _checkpoints->setEnabled(d.gravacaoLiberada);
    _automatica->setChecked(d.automatica);
    _checkpoints->setChecked(d.checkpointsAutomaticos);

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
        mv->addWidget(visorDeTexto(*d.memoria, memoria), 1);
    } else {
        mv->addWidget(componentes::rotulo(textoDaMemoria(u"Nenhuma memória criada."), "secundario", memoria));
        mv->addStretch(1);
    }
    _abas->addTab(memoria, textoDaMemoria(u"Memória"));
    _abas->addTab(abaDeDocumentos(d.diarios, textoDaMemoria(u"Nenhuma entrada no diário."), nullptr), textoDaMemoria(u"Diário"));
    _abas->addTab(abaDeDocumentos(d.resumos, textoDaMemoria(u"Nenhum resumo salvo."), nullptr), textoDaMemoria(u"Resumos"));
    auto* pontos = new QWidget;
    auto* pvv = new QVBoxLayout(pontos);
    pvv->setContentsMargins(0, tema::espaco::p, 0, 0);
    if (!d.repositorioGit && d.gravacaoLiberada)
        pvv->addWidget(componentes::rotulo(textoDaMemoria(u"Projeto sem Git: checkpoints Git indisponíveis."), "secundario", pontos));
    if (d.checkpoints.isEmpty()) {
        pvv->addWidget(componentes::rotulo(textoDaMemoria(u"Nenhum checkpoint disponível."), "secundario", pontos));
        pvv->addStretch(1);
    } else {
        auto* lista = new QListWidget(pontos);
        lista->setObjectName(u"checkpoints"_s);
        for (const CheckpointPainelMemoriaProjeto& p : d.checkpoints)
            lista->addItem(p.momento.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) + u"  ·  "_s + p.rotulo);
        pvv->addWidget(lista, 1);
    }
    _abas->addTab(pontos, textoDaMemoria(u"Checkpoints"));
    if (atual >= 0 && atual < _abas->count()) _abas->setCurrentIndex(atual);
    _mostrando = false;
}

QCoro::Task<> MemoriaProjetoPage::propor(QString entrada) {
    QPointer<MemoriaProjetoPage> eu = this;
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        const PropostaMemoriaProjeto p = co_await s->memoria->proporAtualizacao(s->zona, entrada);
        s->validar();
        CoordenadorMemoriaProjeto& c = CoordenadorMemoriaProjeto::instance();
        c.propostas.insert(s->chave(), p);
        c.avisar();
        if (!eu) co_return;
        _entrada->clear();
        DadosPainelMemoriaProjeto d = _dados;
        d.proposta = PropostaPainelMemoriaProjeto{p.diff, p};
        mostrar(d);
    } catch (const ErroDeEstado& e) {
        if (eu) _falhou(e.mensagem());
    } catch (const std::exception& e) {
        if (eu) _falhou(QString::fromStdString(e.what()).remove(u"FormatException: "_s));
    }
}

QCoro::Task<> MemoriaProjetoPage::aceitar() {
    if (!_dados.proposta) co_return;
    QPointer<MemoriaProjetoPage> eu = this;
    const PropostaMemoriaProjeto p = _dados.proposta->proposta;
    try {
        const std::shared_ptr<SessaoMemoriaProjeto> s = co_await _sessao();
        co_await s->aplicar(p);
    } catch (const ErroDeEstado& e) {
        if (eu) _falhou(e.mensagem());
        co_return;
    } catch (...) {
        if (eu) _falhou(textoDaMemoria(u"A operação não foi concluída. Recarregue o projeto e tente novamente."));
        co_return;
    }
    if (eu) co_await eu->recarregar();
}

void MemoriaProjetoPage::rejeitar() {
    CoordenadorMemoriaProjeto& c = CoordenadorMemoriaProjeto::instance();
    c.propostas.remove(SessaoMemoriaProjeto::chaveDe(memoria_projeto_ui::contaAtual(), _projeto));
    c.avisar();
    DadosPainelMemoriaProjeto d = _dados;
    d.proposta.reset();
    mostrar(d);
}
