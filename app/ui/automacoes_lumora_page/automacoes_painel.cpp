#include "ui/automacoes_lumora_page/automacoes_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/secao_de_estado.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString horario(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s);
}

// The manager's refusals, translated when shown.
[[maybe_unused]] constexpr const char16_t* kRecusas[] = {
    TEXTO_TRADUZIVEL(u"Automação precisa de conversa e instrução."),
    TEXTO_TRADUZIVEL(u"Automação inválida ou sem instrução."),
    TEXTO_TRADUZIVEL(u"Não é possível editar uma automação em execução."),
};

QString mensagemDe(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroDeArgumento& e) {
        return idioma::t(e.mensagem());
    } catch (const ErroDeEstado& e) {
        return idioma::t(e.mensagem());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return idioma::t(u"Não foi possível concluir."_s);
}

} // namespace

QString AutomacoesPainel::resumoDaAgenda(const Automacao& a) {
    QString tipo;
    switch (a.frequencia) {
    case FrequenciaAutomacao::umaVez:
        tipo = idioma::t(u"Uma vez"_s);
        break;
    case FrequenciaAutomacao::aCadaHora:
        tipo = idioma::t(u"A cada {n} min"_s).replace(u"{n}"_s, QString::number(automacoes::limitarIntervalo(a.intervaloMinutos)));
        break;
    case FrequenciaAutomacao::diariamente:
        tipo = idioma::t(u"Diariamente"_s);
        break;
    case FrequenciaAutomacao::semanalmente:
        tipo = idioma::t(u"Semanalmente"_s);
        break;
    }
    if (!a.ativa) return tipo + u" · "_s + idioma::t(u"Desligada"_s);
    return tipo + u" · "_s + idioma::t(u"próxima"_s) + u' ' + horario(a.proximaExecucao);
}

QString AutomacoesPainel::nomeDoEstado(const QString& e) {
    if (e.isEmpty()) return idioma::t(u"Ainda não rodou"_s);
    if (e == u"iniciando") return idioma::t(u"Iniciando"_s);
    if (e == u"rodando") return idioma::t(u"Rodando"_s);
    if (e == u"falhou ao iniciar") return idioma::t(u"Falhou ao iniciar"_s);
    if (e == u"interrompida") return idioma::t(u"Interrompida"_s);
    if (e == u"terminou") return idioma::t(u"Terminou"_s);
    if (e == u"falhou") return idioma::t(u"Falhou"_s);
    if (e == u"parada") return idioma::t(u"Parada"_s);
    if (e == u"aguardando confirmação neste aparelho") return idioma::t(e);
    // A state from another version or the account: shown as written.
    return e;
}

AutomacoesPainel::AutomacoesPainel(Automacoes& automacoes, std::function<QString()> conversaAtual,
                                   std::function<QString(const QString&)> nomeDaConversa, bool todas, QWidget* pai,
                                   std::function<QList<EntradaDoMotor>()> motores)
    : QWidget(pai), _automacoes(automacoes), _conversaAtual(std::move(conversaAtual)),
      _nomeDaConversa(std::move(nomeDaConversa)), _motores(std::move(motores)), _todas(todas) {
    abrirEditor = [this](QWidget* pai, const std::optional<Automacao>& atual) {
        return DialogoDeAutomacao::pedir(pai, atual, _motores ? _motores() : QList<EntradaDoMotor>{});
    };
    setObjectName(u"painel-de-automacoes"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);

    _nova = componentes::botao(idioma::t(u"Nova automação"_s), "preenchido");
    _nova->setObjectName(u"nova-automacao"_s);
    coluna->addLayout(componentes::cabecaDeSecao(
        idioma::t(u"Prompts agendados"_s),
        idioma::t(u"Este computador envia cada um à sua conversa na hora marcada, como uma tarefa em segundo plano."_s),
        _nova));

    _interruptorTodas = new QCheckBox(idioma::t(u"Todas as conversas"_s));
    _interruptorTodas->setObjectName(u"todas-as-conversas"_s);
    _interruptorTodas->setChecked(_todas);
    coluna->addWidget(_interruptorTodas);

    const secao_de_estado::Secao secao = secao_de_estado::montar(coluna, u"estado-das-automacoes"_s,
                                                                 u"lista-de-automacoes"_s, tema::espaco::xs);
    _estado = secao.estado;
    _lista = secao.lista;

    connect(_nova, &QPushButton::clicked, this, &AutomacoesPainel::nova);
    connect(_interruptorTodas, &QCheckBox::toggled, this, &AutomacoesPainel::mostrarTodas);
    connect(&_automacoes, &Automacoes::mudou, this, &AutomacoesPainel::_montar);
    _montar();
}

void AutomacoesPainel::mostrarTodas(bool todas) {
    _todas = todas;
    if (_interruptorTodas->isChecked() != todas) _interruptorTodas->setChecked(todas);
    _montar();
}

void AutomacoesPainel::_mostrar(const QString& texto, bool erro) {
    _ultimoEstado = texto;
    _estado->mostrar(texto, erro);
}

void AutomacoesPainel::_mudar(std::function<QCoro::Task<>()> mudanca) {
    QPointer<AutomacoesPainel> eu(this);
    assincrono::soltar(
        [](QPointer<AutomacoesPainel> eu, std::function<QCoro::Task<>()> mudanca) -> QCoro::Task<> {
            std::exception_ptr falha;
            try {
                co_await mudanca();
            } catch (...) {
                falha = std::current_exception();
            }
            if (falha && eu) eu->_mostrar(mensagemDe(falha), true);
        }(eu, std::move(mudanca)),
        u"[automacoes] "_s);
}

void AutomacoesPainel::nova() {
    const QString conversa = _conversaAtual ? _conversaAtual().trimmed() : QString();
    if (conversa.isEmpty()) {
        _mostrar(idioma::t(u"Abra uma conversa para criar uma automação nela."_s), true);
        return;
    }
    const auto dados = abrirEditor(this, std::nullopt);
    if (!dados) return;
    _mostrar(QString(), false);
    Automacoes* a = &_automacoes;
    const DadosDaAutomacao d = *dados;
    _mudar([a, conversa, d]() -> QCoro::Task<> {
        const Automacao criada = co_await a->criar(conversa, d.frequencia, d.instrucao, d.modelo, d.perfil,
                                                   d.proximaExecucao, d.provedorId, d.titulo);
        if (d.frequencia == FrequenciaAutomacao::aCadaHora) {
            Automacoes::OpcoesDaEdicao opcoes;
            opcoes.intervaloMinutos = d.intervaloMinutos;
            // Creating keeps the default interval: the chosen one is set right after.
            co_await a->atualizar(d.frequencia, criada.id, d.instrucao, d.proximaExecucao, d.titulo, opcoes);
        }
    });
}

void AutomacoesPainel::editar(const QString& id) {
    const auto atual = _automacoes.porId(id);
    if (!atual) return;
    const auto dados = abrirEditor(this, atual);
    if (!dados) return;
    _mostrar(QString(), false);
    Automacoes* a = &_automacoes;
    const DadosDaAutomacao d = *dados;
    _mudar([a, id, d]() -> QCoro::Task<> {
        Automacoes::OpcoesDaEdicao opcoes;
        opcoes.intervaloMinutos = d.intervaloMinutos;
        opcoes.modelo = d.modelo;
        opcoes.perfil = d.perfil;
        opcoes.provedorId = d.provedorId;
        co_await a->atualizar(d.frequencia, id, d.instrucao, d.proximaExecucao, d.titulo, opcoes);
    });
}

void AutomacoesPainel::executarAgora(const QString& id) {
    Automacoes* a = &_automacoes;
    _mudar([a, id]() -> QCoro::Task<> { co_await a->executarAgora(id); });
}

void AutomacoesPainel::excluir(const QString& id) {
    Automacoes* a = &_automacoes;
    _mudar([a, id]() -> QCoro::Task<> { co_await a->excluir(id); });
}

void AutomacoesPainel::definirAtiva(const QString& id, bool ativa) {
    Automacoes* a = &_automacoes;
    _mudar([a, id, ativa]() -> QCoro::Task<> { co_await a->definirAtiva(id, ativa); });
}

void AutomacoesPainel::_montar() {
    while (QLayoutItem* item = _lista->takeAt(0)) {
        // Hidden at once, deleted later: the control being pressed may live in one of them.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QString aberta = _conversaAtual ? _conversaAtual().trimmed() : QString();
    _nova->setEnabled(!aberta.isEmpty());
    _nova->setToolTip(aberta.isEmpty() ? idioma::t(u"Abra uma conversa para criar uma automação nela."_s) : QString());
    const QList<Automacao> itens = _todas ? _automacoes.todas() : _automacoes.daConversa(aberta);
    if (itens.isEmpty()) {
        auto* vazio = componentes::rotulo(idioma::t(u"Nenhuma automação ainda."_s), "secundario");
        vazio->setObjectName(u"sem-automacoes"_s);
        _lista->addWidget(vazio);
        return;
    }
    for (const Automacao& a : itens) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"automacao-"_s + a.id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* linha = new QHBoxLayout(cartao);
        linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        linha->setSpacing(tema::espaco::m);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(tema::espaco::xxs);
        // Titles, instructions and conversation names may come from the account: plain text.
        QLabel* titulo = componentes::rotuloDeTexto(a.titulo.isEmpty() ? idioma::t(u"Automação"_s) : a.titulo);
        titulo->setObjectName(u"titulo"_s);
        titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
        // A long title wraps: the panel also lives in a conversation's narrow side panel.
        titulo->setWordWrap(true);
        textos->addWidget(titulo);
        QLabel* instrucao = componentes::rotulo(a.instrucao.section(u'\n', 0, 0), "secundario");
        instrucao->setObjectName(u"instrucao"_s);
        instrucao->setWordWrap(true);
        textos->addWidget(instrucao);
        QLabel* agenda = componentes::rotulo(resumoDaAgenda(a), "legenda");
        agenda->setObjectName(u"agenda"_s);
        textos->addWidget(agenda);
        QString onde = _nomeDaConversa ? _nomeDaConversa(a.conversaId) : QString();
        QString detalhe = idioma::t(u"Última execução"_s) + u": "_s + nomeDoEstado(a.ultimoEstado);
        if (!onde.isEmpty()) detalhe = onde + u" · "_s + detalhe;
        QLabel* estado = componentes::rotulo(detalhe, "legenda");
        estado->setObjectName(u"ultimo-estado"_s);
        estado->setWordWrap(true);
        textos->addWidget(estado);
        linha->addLayout(textos, 1);

        auto* interruptor = new Interruptor;
        interruptor->setObjectName(u"ativa"_s);
        interruptor->setChecked(a.ativa);
        interruptor->setToolTip(a.ativa ? idioma::t(u"Ligada"_s) : idioma::t(u"Desligada"_s));
        linha->addWidget(interruptor, 0, Qt::AlignVCenter);
        auto* executar = componentes::botaoDeIcone(u"play"_s, idioma::t(u"Executar agora"_s));
        executar->setObjectName(u"executar"_s);
        executar->setEnabled(!a.executando && !_automacoes.emDespacho(a.id));
        linha->addWidget(executar, 0, Qt::AlignVCenter);
        auto* editar = componentes::botaoDeIcone(u"editar"_s, idioma::t(u"Editar"_s));
        editar->setObjectName(u"editar"_s);
        editar->setEnabled(!a.executando && !_automacoes.emDespacho(a.id));
        linha->addWidget(editar, 0, Qt::AlignVCenter);
        auto* excluir = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Excluir"_s));
        excluir->setObjectName(u"excluir"_s);
        linha->addWidget(excluir, 0, Qt::AlignVCenter);
        _lista->addWidget(cartao);

        const QString id = a.id;
        connect(interruptor, &QAbstractButton::toggled, this, [this, id](bool ligada) { definirAtiva(id, ligada); });
        connect(executar, &QAbstractButton::clicked, this, [this, id] { this->executarAgora(id); });
        connect(editar, &QAbstractButton::clicked, this, [this, id] { this->editar(id); });
        connect(excluir, &QAbstractButton::clicked, this, [this, id] { this->excluir(id); });
    }
}
