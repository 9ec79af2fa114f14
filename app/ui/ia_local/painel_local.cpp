// The local AI page's overview ("Visão geral") and engine ("Motor") tabs, and the engine test.

#include "core/base/assincrono.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "ia_local/logos.h"
#include "ia_local/planejamento.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/logo_do_modelo.h"
#include "ui/ia_local/vitrine.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

namespace {

QLabel* linhaDeTexto(const QString& texto, const QColor& cor, tema::Papel papel = tema::Papel::corpo,
                     bool negrito = false) {
    QLabel* l = blocos_ia_local::rotulo(texto, papel, cor, negrito);
    l->setWordWrap(true);
    return l;
}

QProgressBar* barraIndeterminada() {
    auto* b = new QProgressBar;
    b->setObjectName(u"ia-local-progresso"_s);
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setFixedHeight(4);
    return b;
}

// The pills of a row, wrapping to a new row when the card is narrow.
QWidget* linhaDePastilhas(const QList<QWidget*>& pecas) {
    auto* w = new QWidget;
    auto* l = new LayoutDeFluxo(6, 6, Qt::AlignLeft, w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* p : pecas)
        l->addWidget(p);
    return w;
}

QWidget* linhaDeBotoes(const QList<QWidget*>& botoes) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 0);
    l->setSpacing(8);
    for (QWidget* b : botoes)
        l->addWidget(b);
    l->addStretch(1);
    return w;
}

// The test request's body, its keys in their fixed order; the model is JSON null without one.
QByteArray corpoDoTeste(const QString& apelido) {
    QByteArray modelo = "null";
    if (!apelido.isEmpty()) {
        modelo = QJsonDocument(QJsonArray{apelido}).toJson(QJsonDocument::Compact);
        modelo = modelo.mid(1, modelo.size() - 2);
    }
    return "{\"model\":" + modelo +
           ",\"messages\":[{\"role\":\"user\",\"content\":\"Reply with a short greeting.\"}],"
           "\"max_tokens\":32,\"stream\":false}";
}

} // namespace

QList<QWidget*> IaLocalPage::_painelLocal() {
    QList<QWidget*> itens;
    if (!_erroDoPainel.isEmpty())
        itens << bl::faixa(u"erro"_s, tema::atual().cores().erro, _erroDoPainel,
                           u"ia-local-erro-do-painel"_s);
    itens << new GradeLocal({_cartaoModeloAtivo(), _cartaoMotor(), _cartaoComputador(), _cartaoUsoRecente(),
                             _cartaoSaude(), _cartaoQuemUsa()},
                            _larguraDoMiolo());
    return itens;
}

QWidget* IaLocalPage::_cartaoModeloAtivo() {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo();
    if (!modelo) {
        filhos << bl::vazio(u"vazio"_s, idioma::t(u"Nenhum modelo ainda. Escolha um no catálogo."_s),
                            nullptr);
    } else {
        QLabel* nome = linhaDeTexto(modelo->nome, c.naSuperficie, tema::Papel::corpo, true);
        nome->setObjectName(u"ia-local-modelo-ativo-nome"_s);
        auto* linha = new QWidget;
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(10);
        l->addWidget(logos::logoPeloNome(modelo->nome, nullptr, 36));
        l->addWidget(nome, 1);
        filhos << linha;
        QList<QWidget*> pecas;
        const QString familia = logos::familiaPeloNome(modelo->nome);
        if (!familia.isEmpty()) pecas << bl::pastilha(u"cerebro"_s, familia);
        pecas << bl::pastilha(u"arquivo"_s, cabimento::gb(modelo->tamanho) + u" GB"_s);
        pecas << bl::pastilha(
            u"ferramenta"_s,
            EspecificacaoDoModelo::quantizacaoDoNome(modelo->nome).value_or(idioma::t(u"Não informada"_s)));
        pecas << bl::seloCabimento(_ia.veredito(_ia.especificacaoDe(*modelo)));
        filhos << linhaDePastilhas(pecas);
    }
    return bl::cartao(u"cerebro"_s, idioma::t(u"Modelo ativo"_s), std::nullopt, nullptr, filhos,
                      u"ia-local-modelo-ativo"_s);
}

QWidget* IaLocalPage::_botaoTestar() {
    auto* b = componentes::botao(_testando ? idioma::t(u"Testando…"_s) : idioma::t(u"Testar"_s));
    b->setObjectName(u"ia-local-testar"_s);
    b->setEnabled(_ia.motor.estado() == EstadoDoMotor::ligado && !_testando);
    QPointer<IaLocalPage> eu(this);
    connect(b, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->testarMotor(), u"[ia-local] teste: "_s);
    });
    return b;
}

QWidget* IaLocalPage::_botaoRegistro() {
    auto* b = componentes::botao(idioma::t(u"Registro do motor"_s));
    b->setObjectName(u"ia-local-registro"_s);
    connect(b, &QPushButton::clicked, this, &IaLocalPage::_verRegistro);
    return b;
}

QWidget* IaLocalPage::_cartaoMotor() {
    const tema::Cores& c = tema::atual().cores();
    const EstadoVisivel estado = estado_visivel::estadoVisivelDe(_ia);
    const MotorLocal& motor = _ia.motor;
    QList<QWidget*> filhos;
    QLabel* rotulo = linhaDeTexto(estado_visivel::rotuloDoEstado(estado),
                                  estado_visivel::corDoEstado(estado, c), tema::Papel::corpo, true);
    rotulo->setObjectName(u"ia-local-motor-estado"_s);
    filhos << rotulo;
    if (!motor.erro().isEmpty()) {
        QLabel* erro = linhaDeTexto(motor.erro(), c.erro);
        erro->setObjectName(u"ia-local-motor-erro"_s);
        filhos << erro;
    }
    const qint64 contexto = motor.estado() == EstadoDoMotor::ligado && motor.pedido()
                                ? motor.pedido()->contexto
                                : _ia.config.contexto;
    filhos << linhaDePastilhas(
        {bl::pastilha(u"documento"_s,
                      idioma::t(u"{n} tokens"_s).replace(u"{n}"_s, QString::number(contexto))),
         bl::pastilha(u"raio"_s, motor.tokensPorSegundo()
                                     ? estado_visivel::velocidadeLegivel(*motor.tokensPorSegundo())
                                     : idioma::t(u"Velocidade ainda não medida"_s))});
    if (const std::optional<qint64> gpu = motor.memoriaGpuAlocada())
        filhos << linhaDeTexto(idioma::t(u"Motor: RAM {ram} GB · GPU {gpu} GB alocados"_s)
                                   .replace(u"{ram}"_s, cabimento::gb(motor.memoriaRamAlocada().value_or(0)))
                                   .replace(u"{gpu}"_s, cabimento::gb(*gpu)),
                               c.naSuperficie);
    if (const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo()) {
        if (const std::optional<Veredito> v = _ia.veredito(_ia.especificacaoDe(*modelo))) {
            filhos << linhaDeTexto(idioma::t(u"Memória estimada do motor: {n} GB"_s)
                                       .replace(u"{n}"_s, cabimento::gb(v->memoriaNecessaria)),
                                   c.naSuperficie);
            filhos << linhaDeTexto(idioma::t(u"Pesos + cache + buffers; não é uma leitura do processo."_s),
                                   c.naSuperficieVariante, tema::Papel::legenda);
        }
    }
    QList<QWidget*> botoes{_botaoTestar()};
    QPointer<IaLocalPage> eu(this);
    if (motor.estado() == EstadoDoMotor::ligado) {
        auto* usar = componentes::botao(idioma::t(u"Usar no chat"_s), "preenchido");
        usar->setObjectName(u"ia-local-usar-no-chat"_s);
        connect(usar, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->usarNoChat(), u"[ia-local] usar no chat: "_s);
        });
        botoes << usar;
    }
    if (motor.estado() == EstadoDoMotor::erro && _ia.config.ativo) {
        auto* religar = componentes::botao(idioma::t(u"Religar"_s));
        religar->setObjectName(u"ia-local-religar"_s);
        religar->setEnabled(!_ocupado);
        connect(religar, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->religar(), u"[ia-local] religar: "_s);
        });
        botoes << religar;
    }
    botoes << _botaoRegistro();
    filhos << linhaDeBotoes(botoes);
    return bl::cartao(u"raio"_s, idioma::t(u"Motor"_s), std::nullopt, nullptr, filhos, u"ia-local-motor"_s);
}

QWidget* IaLocalPage::_cartaoComputador() {
    const tema::Cores& c = tema::atual().cores();
    auto* denovo = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Analisar de novo"_s));
    denovo->setObjectName(u"ia-local-analisar"_s);
    denovo->setEnabled(!_ia.analisando);
    QPointer<IaLocalPage> eu(this);
    connect(denovo, &QToolButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->reanalisarHardware(), u"[ia-local] hardware: "_s);
    });
    QList<QWidget*> filhos;
    if (_ia.analisando) filhos << barraIndeterminada();
    if (!_ia.perfil) {
        filhos << linhaDeTexto(idioma::t(u"Analisando memória, placa de vídeo e processador…"_s),
                               c.naSuperficieVariante);
    } else {
        const PerfilDoComputador& p = *_ia.perfil;
        if (!p.cpu.isEmpty()) filhos << linhaDeTexto(p.cpu, c.naSuperficie, tema::Papel::corpo, true);
        filhos << bl::barraMemoria(idioma::t(u"Memória (RAM)"_s), p.ramTotal,
                                   p.ramTotal > 0 ? std::optional(p.ramLivre) : std::nullopt);
        const GpuDetectada* gpu = p.melhorGpu();
        const QString placa = gpu ? gpu->nome : !p.gpus.isEmpty() ? p.gpus.first().nome : QString();
        filhos << linhaDeTexto(placa.isEmpty()
                                   ? idioma::t(u"Placa de vídeo: nenhuma encontrada"_s)
                                   : idioma::t(u"Placa de vídeo: {nome}"_s).replace(u"{nome}"_s, placa),
                               c.naSuperficie);
        if (gpu) filhos << bl::barraMemoria(u"VRAM"_s, gpu->vram, gpu->vramLivre);
        if (p.appleSilicon)
            filhos << linhaDeTexto(idioma::t(u"RAM e GPU compartilham a mesma memória."_s),
                                   c.naSuperficieVariante, tema::Papel::legenda);
    }
    return bl::cartao(u"computador"_s, idioma::t(u"Seu computador"_s), std::nullopt, denovo, filhos,
                      u"ia-local-hardware-resumo"_s);
}

QWidget* IaLocalPage::_cartaoUsoRecente() {
    const tema::Cores& c = tema::atual().cores();
    const QColor terciaria = c.terciaria.isValid() ? c.terciaria : c.secundaria;
    return bl::cartao(
        u"relogio"_s, idioma::t(u"Uso recente"_s), idioma::t(u"Só nesta sessão, sem enviar dados."_s),
        nullptr,
        {bl::miniGrafico(idioma::t(u"Velocidade medida (tokens/s)"_s), _velocidades, c.primaria),
         bl::miniGrafico(idioma::t(u"RAM do PC em uso (GB)"_s), _memorias, terciaria)},
        u"ia-local-uso-recente"_s);
}

QWidget* IaLocalPage::_cartaoSaude() {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    const GpuDetectada* gpu = _ia.perfil ? _ia.perfil->melhorGpu() : nullptr;
    filhos << linhaDeTexto(gpu && gpu->temperatura
                               ? idioma::t(u"Temperatura da GPU: {n} °C"_s)
                                     .replace(u"{n}"_s, QString::number(std::llround(*gpu->temperatura)))
                               : idioma::t(u"Temperatura: sensor indisponível"_s),
                           c.naSuperficie);
    const bool comErro = _ia.motor.estado() == EstadoDoMotor::erro;
    filhos << linhaDeTexto(comErro && !_ia.motor.erro().isEmpty()
                               ? _ia.motor.erro()
                               : idioma::t(u"Nenhum erro do motor registrado nesta sessão."_s),
                           comErro ? c.erro : c.naSuperficie);
    filhos << linhaDeTexto(idioma::t(u"A memória exibida é do PC inteiro."_s), c.naSuperficieVariante,
                           tema::Papel::legenda);
    return bl::cartao(u"escudo"_s, idioma::t(u"Saúde"_s), std::nullopt, nullptr, filhos, u"ia-local-saude"_s);
}

QWidget* IaLocalPage::_cartaoQuemUsa() {
    const tema::Cores& c = tema::atual().cores();
    const EstadoVisivel estado = estado_visivel::estadoVisivelDe(_ia);
    QLabel* pc = linhaDeTexto(
        idioma::t(u"Este PC: {estado}"_s).replace(u"{estado}"_s, estado_visivel::rotuloDoEstado(estado)),
        c.naSuperficie);
    pc->setObjectName(u"ia-local-este-pc"_s);
    return bl::cartao(u"conta"_s, idioma::t(u"Quem pode usar"_s), std::nullopt, nullptr,
                      {pc, linhaDeTexto(idioma::t(u"Conexões e permissões, não pedidos em execução."_s),
                                        c.naSuperficieVariante, tema::Papel::legenda)},
                      u"ia-local-quem-usa"_s);
}

QString IaLocalPage::_backend() const {
    const std::optional<PerfilDoComputador>& perfil = _ia.perfil;
    if (perfil && perfil->appleSilicon) return u"Metal"_s;
    if (const PedidoPtr p = _ia.motor.pedido(); p && p->camadasNaGpu == 0) return u"CPU"_s;
    if (perfil && perfil->sistema == u"macos") return u"CPU"_s;
    if (_ia.config.preferirCuda && _ia.cudaInstalado()) return u"CUDA"_s;
    return u"Vulkan / CPU"_s;
}

QList<QWidget*> IaLocalPage::_abaMotorLocal() {
    const tema::Cores& c = tema::atual().cores();
    const EstadoVisivel estado = estado_visivel::estadoVisivelDe(_ia);
    const MotorLocal& motor = _ia.motor;
    QList<QWidget*> filhos;
    QList<QWidget*> pecas{bl::pastilha(u"memoria"_s, estado_visivel::rotuloDoEstado(estado)),
                          bl::pastilha(u"computador"_s, _backend())};
    pecas[1]->setObjectName(u"ia-local-backend"_s);
    if (motor.tokensPorSegundo())
        pecas << bl::pastilha(u"raio"_s, estado_visivel::velocidadeLegivel(*motor.tokensPorSegundo()));
    filhos << linhaDePastilhas(pecas);
    const QString nome = _nomeDoModelo();
    QLabel* modelo =
        linhaDeTexto(nome.isEmpty() ? idioma::t(u"Nenhum modelo ainda. Escolha um no catálogo."_s) : nome,
                     c.naSuperficie, tema::Papel::corpo, !nome.isEmpty());
    modelo->setObjectName(u"ia-local-motor-modelo"_s);
    filhos << modelo;
    if (!motor.erro().isEmpty()) {
        QLabel* erro = linhaDeTexto(motor.erro(), c.erro);
        erro->setObjectName(u"ia-local-motor-erro"_s);
        filhos << erro;
    }
    filhos << linhaDeBotoes({_botaoTestar(), _botaoRegistro()});
    return {bl::cartao(u"raio"_s, idioma::t(u"Motor"_s),
                       idioma::t(u"Modelo, desempenho e contexto em um só lugar."_s), nullptr, filhos,
                       u"ia-local-motor-painel"_s),
            bl::cartao(u"documento"_s, idioma::t(u"Janela de contexto"_s),
                       idioma::t(u"Mais contexto usa mais memória. Compare a carga antes de aplicar."_s),
                       nullptr, {_seletorDeContexto()}, u"ia-local-janela-de-contexto"_s)};
}

QList<OpcaoDeContexto> IaLocalPage::opcoesDeContexto() const {
    const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo();
    const std::optional<PerfilDoComputador> perfil = _ia.perfilParaPlanejar();
    if (!modelo || !perfil) return {};
    return planejamento::avaliarContextos(_ia.especificacaoDe(*modelo), *perfil, _ia.config.contexto,
                                          std::nullopt);
}

QWidget* IaLocalPage::_seletorDeContexto() {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-seletor-de-contexto"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo();
    if (!modelo) {
        col->addWidget(linhaDeTexto(idioma::t(u"Nenhum modelo ainda. Escolha um no catálogo."_s),
                                    c.naSuperficieVariante));
        return w;
    }
    const QList<OpcaoDeContexto> opcoes = opcoesDeContexto();
    if (opcoes.isEmpty()) {
        col->addWidget(linhaDeTexto(idioma::t(u"Analisando memória, placa de vídeo e processador…"_s),
                                    c.naSuperficieVariante));
        return w;
    }
    const std::optional<qint64> maximo = _ia.especificacaoDe(*modelo).contextoMaximo;
    QPointer<IaLocalPage> eu(this);
    QList<QWidget*> tiles;
    for (const OpcaoDeContexto& o : opcoes)
        tiles << bl::opcaoContexto(
            o, maximo, o.contexto == _ia.config.contexto, _ocupado, [eu, tokens = o.contexto] {
                if (eu) assincrono::soltar(eu->escolherContexto(tokens), u"[ia-local] contexto: "_s);
            });
    // Inside a card: its margins less.
    col->addWidget(new GradeLocal(tiles, _larguraDoMiolo() - 28));
    return w;
}

QCoro::Task<> IaLocalPage::escolherContexto(qint64 tokens) {
    if (_ocupado) co_return;
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    _ocupado = true;
    redesenhar();
    ia.config.contexto = tokens;
    try {
        co_await ia.salvar();
        if (ia.config.ativo) co_await ia.ligarMotor();
    } catch (const std::exception& e) {
        // The engine keeps its own error state and text, which the page shows.
        qDebug().noquote() << u"[ia-local] contexto: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    _ocupado = false;
    redesenhar();
}

QCoro::Task<> IaLocalPage::testarMotor() {
    if (_ia.motor.estado() != EstadoDoMotor::ligado || _testando) co_return;
    QPointer<IaLocalPage> eu(this);
    _testando = true;
    redesenhar();
    const PedidoPtr pedido = _ia.motor.pedido();
    transport::PedidoHttp http{QUrl(_ia.motor.baseUrl() + u"/chat/completions"_s), "POST"};
    http.definirCabecalho("authorization", "Bearer " + _ia.motor.chave().toUtf8());
    http.definirCabecalho("content-type", "application/json; charset=utf-8");
    http.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
    http.corpo = corpoDoTeste(pedido ? pedido->apelido : QString());
    http.limiteConexaoMs = conexaoDoTeste.count();
    http.limiteCabecalhoMs = limiteDoTeste.count();
    // One limit over the whole exchange, the reading of the answer included.
    http.cancelamento = CancelamentoDaResposta::criar();
    const std::shared_ptr<CancelamentoDaResposta> cancelamento = http.cancelamento;
    auto limite = std::make_unique<QTimer>();
    limite->setSingleShot(true);
    QObject::connect(limite.get(), &QTimer::timeout, [cancelamento] { cancelamento->cancelar(); });
    limite->start(limiteDoTeste);
    bool ok = false;
    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    cliente->setProxy(QNetworkProxy::NoProxy);
    try {
        std::unique_ptr<transport::RespostaHttp> resposta =
            co_await transport::sendOrThrow(*cliente, std::move(http));
        co_await resposta->corpo();
        ok = resposta->status() == 200 && !cancelamento->cancelado();
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] teste do motor: "_s + QString::fromUtf8(e.what());
    }
    limite.reset();
    // At once, with any connection still open.
    cliente.reset();
    if (!eu) co_return;
    aviso(ok ? idioma::t(u"Teste concluído. A velocidade vem do registro do motor."_s)
             : idioma::t(u"Não foi possível testar o motor agora."_s));
    _testando = false;
    redesenhar();
}

void IaLocalPage::_verRegistro() {
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(u"ia-local-registro-dialogo"_s);
    d->setWindowTitle(idioma::t(u"Registro do motor"_s));
    d->resize(720, 420);
    auto* col = new QVBoxLayout(d);
    auto* texto = new QPlainTextEdit(d);
    texto->setObjectName(u"linhas"_s);
    texto->setReadOnly(true);
    texto->setFont(tema::atual().fonte(tema::Papel::monoespacado));
    const QStringList linhas = _ia.motor.ultimasLinhasDoLog();
    texto->setPlainText(linhas.isEmpty() ? idioma::t(u"O motor ainda não escreveu nada nesta sessão."_s)
                                         : linhas.join(u'\n'));
    col->addWidget(texto);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, d);
    botoes->button(QDialogButtonBox::Close)->setText(idioma::t(u"Fechar"_s));
    connect(botoes, &QDialogButtonBox::rejected, d, &QDialog::close);
    col->addWidget(botoes);
    d->show();
}
