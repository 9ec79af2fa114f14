#include "ui/mensagens/chat_do_site.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chat_do_site {

namespace {

// What one opening holds: the validity test and the request path, shared by the load and the
// saves.
struct Abertura {
    QPointer<QWidget> contexto;
    QString caminho;
    OpcoesDasNotificacoes opcoes;

    bool valida() const {
        if (!contexto) return false;
        if (opcoes.sessao && !opcoes.sessao->atual()) return false;
        return !opcoes.aindaValido || opcoes.aindaValido();
    }
    QCoro::Task<Json> pedir(QString metodo, std::optional<Json> corpo) const {
        if (!valida()) throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_s));
        SessaoDeMensagens sessao = opcoes.sessao ? *opcoes.sessao : MensagensApi::capturarSessao();
        if (corpo)
            co_return co_await MensagensApi::pedir(std::move(sessao), std::move(metodo), caminho, *corpo);
        co_return co_await MensagensApi::pedir(std::move(sessao), std::move(metodo), caminho);
    }
};

constexpr int kMaiorAlturaDoMiolo = 440;

// The dialog's state while it is open.
struct Escolha {
    QString modo = u"humano"_s;
    Json silencio;
    bool salvando = false;
};

QString estiloDoChip() {
    const tema::Cores& c = tema::atual().cores();
    return u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
           " padding: 4px 10px; }"
           " QPushButton:hover { background: %3; }"
           " QPushButton:checked { background: %4; color: %5; border-color: %4; }"
           " QPushButton:focus { border-color: %6; }"_s.arg(
               tema::css(c.naSuperficieVariante), tema::css(c.contornoVariante), tema::css(c.hover),
               tema::css(c.containerSecundario), tema::css(c.naContainerSecundario), tema::css(c.primaria));
}

QString textoDe(const Json& o, const char* chave, const QString& padrao) {
    const Json* v = json::campo(o, chave);
    if (!v || v->is_null()) return padrao;
    return json::formaDeTexto(*v);
}

QLineEdit* caixaDeTexto(const QString& nome, const QString& rotulo, const QString& texto,
                        QVBoxLayout* coluna) {
    auto* r = componentes::rotulo(rotulo, "secundario");
    r->setTextFormat(Qt::PlainText);
    coluna->addWidget(r);
    auto* campo = new QLineEdit(texto);
    campo->setObjectName(nome);
    coluna->addWidget(campo);
    return campo;
}

// The dialog's content over `painel`: the mode, the quiet hours, the error text and the two
// buttons; its custody and its opening action.
QWidget* conteudo(largura::Painel& painel, std::shared_ptr<Abertura> abertura,
                  std::shared_ptr<Escolha> escolha, const QString& inicio, const QString& fim,
                  const QString& fuso) {
    auto* caixa = new QWidget;
    caixa->setObjectName(u"notificacoesDoChatSite"_s);
    auto* externa = new QVBoxLayout(caixa);
    externa->setContentsMargins(0, 0, 0, 0);
    externa->setSpacing(0);

    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* miolo = new QWidget;
    auto* coluna = new QVBoxLayout(miolo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::p);
    coluna->setSpacing(tema::espaco::m);
    auto* titulo = componentes::rotulo(idioma::t(u"Minhas notificações"_s), "tituloDeDialogo");
    titulo->setObjectName(u"titulo"_s);
    coluna->addWidget(titulo);
    auto* nota = componentes::rotulo(idioma::t(u"Esta escolha vale apenas para você, neste chat do site."_s),
                                     "secundario");
    nota->setWordWrap(true);
    coluna->addWidget(nota);

    auto* modo = new QComboBox;
    modo->setObjectName(u"modo"_s);
    modo->addItem(idioma::t(u"Só quando precisa de pessoa"_s), u"humano"_s);
    modo->addItem(idioma::t(u"Todas as mensagens"_s), u"tudo"_s);
    modo->addItem(idioma::t(u"Não notificar"_s), u"nada"_s);
    // A mode this program does not know stays as the server sent it until the person picks one.
    const int atual = modo->findData(escolha->modo);
    if (atual >= 0)
        modo->setCurrentIndex(atual);
    else
        modo->setCurrentIndex(-1);
    QObject::connect(modo, &QComboBox::activated, modo, [modo, escolha](int i) {
        const QString v = modo->itemData(i).toString();
        escolha->modo = v.isEmpty() ? u"humano"_s : v;
    });
    coluna->addWidget(modo);

    auto* linhaDoSilencio = new QHBoxLayout;
    auto* rotuloDoSilencio = componentes::rotulo(idioma::t(u"Horário silencioso"_s));
    linhaDoSilencio->addWidget(rotuloDoSilencio, 1);
    auto* interruptor = new Interruptor;
    interruptor->setObjectName(u"silencio"_s);
    interruptor->setAccessibleName(idioma::t(u"Horário silencioso"_s));
    interruptor->setCheckable(true);
    const Json* ligado = json::campo(escolha->silencio, "ligado");
    interruptor->setChecked(ligado && ligado->is_boolean() && ligado->get<bool>());
    linhaDoSilencio->addWidget(interruptor);
    coluna->addLayout(linhaDoSilencio);

    auto* horas = new QWidget;
    horas->setObjectName(u"horas"_s);
    auto* colunaDasHoras = new QVBoxLayout(horas);
    colunaDasHoras->setContentsMargins(0, 0, 0, 0);
    colunaDasHoras->setSpacing(tema::espaco::xs);
    QLineEdit* campoInicio =
        caixaDeTexto(u"inicio"_s, idioma::t(u"Silêncio começa (HH:MM)"_s), inicio, colunaDasHoras);
    QLineEdit* campoFim =
        caixaDeTexto(u"fim"_s, idioma::t(u"Silêncio termina (HH:MM)"_s), fim, colunaDasHoras);
    QLineEdit* campoFuso = caixaDeTexto(u"fuso"_s, idioma::t(u"Fuso horário"_s), fuso, colunaDasHoras);
    auto* chips = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs + 2, tema::espaco::xs + 2, Qt::AlignLeft, chips);
    fluxo->setContentsMargins(0, tema::espaco::xs, 0, 0);
    const QStringList dias{u"Seg"_s, u"Ter"_s, u"Qua"_s, u"Qui"_s, u"Sex"_s, u"Sáb"_s, u"Dom"_s};
    const auto marcado = [escolha](int dia) {
        const Json* d = json::campo(escolha->silencio, "dias");
        if (!d || !d->is_array()) return false;
        for (const Json& v : *d)
            if (v.is_number_integer() && v.get<qint64>() == dia) return true;
        return false;
    };
    const QString estilo = estiloDoChip();
    for (int dia = 0; dia < 7; ++dia) {
        auto* chip = new QPushButton(idioma::t(dias[dia]));
        chip->setObjectName(u"dia-"_s + QString::number(dia));
        chip->setCheckable(true);
        chip->setChecked(marcado(dia));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(estilo);
        QObject::connect(chip, &QPushButton::toggled, chip, [escolha, dia](bool sim) {
            Json& d = escolha->silencio["dias"];
            if (!d.is_array()) d = Json::array();
            Json novo = Json::array();
            // Selecting appends at the end; the list is never sorted.
            for (const Json& v : d)
                if (!(v.is_number_integer() && v.get<qint64>() == dia)) novo.push_back(v);
            if (sim) novo.push_back(dia);
            d = std::move(novo);
        });
        fluxo->addWidget(chip);
    }
    colunaDasHoras->addWidget(chips);
    coluna->addWidget(horas);
    horas->setVisible(interruptor->isChecked());
    // The scrolled part stands as high as its content, up to what a small window holds; the
    // panel grows with it instead of hiding the fields under a scroll bar.
    const auto ajustarAltura = [rolagem, miolo] {
        miolo->adjustSize();
        rolagem->setMinimumHeight(std::min(miolo->sizeHint().height(), kMaiorAlturaDoMiolo));
    };
    QObject::connect(interruptor, &QAbstractButton::toggled, horas,
                     [escolha, horas, ajustarAltura](bool sim) {
                         escolha->silencio["ligado"] = sim;
                         horas->setVisible(sim);
                         ajustarAltura();
                     });

    auto* erro = new QLabel;
    erro->setObjectName(u"erro"_s);
    erro->setTextFormat(Qt::PlainText);
    erro->setWordWrap(true);
    erro->setStyleSheet(u"color: %1;"_s.arg(tema::css(tema::atual().cores().erro)));
    erro->hide();
    coluna->addWidget(erro);
    coluna->addStretch();
    rolagem->setWidget(miolo);
    externa->addWidget(rolagem, 1);
    ajustarAltura();

    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(tema::espaco::gg, tema::espaco::p, tema::espaco::gg, tema::espaco::g);
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    auto* salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    salvar->setObjectName(u"salvar"_s);
    botoes->addWidget(cancelar);
    botoes->addWidget(salvar);
    externa->addLayout(botoes);

    QPointer<largura::Painel> p(&painel);
    QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
        if (p) p->fechar();
    });
    QPointer<QWidget> vivo(caixa);
    const auto enviar = [](std::shared_ptr<Abertura> abertura, std::shared_ptr<Escolha> escolha,
                           QPointer<largura::Painel> p, QPointer<QWidget> vivo, QPointer<QLabel> erro,
                           QList<QPointer<QPushButton>> botoes, Json corpo) -> QCoro::Task<> {
        const auto liberar = [escolha, botoes] {
            escolha->salvando = false;
            for (const QPointer<QPushButton>& b : botoes)
                if (b) b->setEnabled(true);
        };
        try {
            co_await abertura->pedir(u"PATCH"_s, std::move(corpo));
            if (p && vivo && abertura->valida()) p->fechar(QVariant(true));
        } catch (...) {
            // An answer after the request lapsed neither closes the dialog nor tells anything.
            if (!vivo || !abertura->valida()) co_return;
            if (erro) {
                erro->setText(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
                erro->show();
                if (auto* rolagem = qobject_cast<QScrollArea*>(vivo->findChild<QScrollArea*>())) {
                    rolagem->widget()->adjustSize();
                    rolagem->setMinimumHeight(
                        std::min(rolagem->widget()->sizeHint().height(), kMaiorAlturaDoMiolo));
                    rolagem->ensureWidgetVisible(erro);
                }
            }
            liberar();
        }
    };
    QObject::connect(
        salvar, &QPushButton::clicked, salvar,
        [abertura, escolha, p, vivo, erro, cancelar, salvar, campoInicio, campoFim, campoFuso, enviar] {
            if (escolha->salvando) return;
            escolha->salvando = true;
            erro->clear();
            erro->hide();
            cancelar->setEnabled(false);
            salvar->setEnabled(false);
            // A lapsed request sends nothing: the custody closes its dialog.
            if (!abertura->valida()) return;
            Json silencio = escolha->silencio;
            silencio["inicio"] = campoInicio->text().trimmed().toStdString();
            silencio["fim"] = campoFim->text().trimmed().toStdString();
            silencio["fuso"] = campoFuso->text().trimmed().toStdString();
            Json corpo{{"modo", escolha->modo.toStdString()}, {"silencio", std::move(silencio)}};
            assincrono::soltar(enviar(abertura, escolha, p, vivo, erro, {cancelar, salvar}, std::move(corpo)),
                               u"[mensagens] "_s);
        });

    // Custody: once the request lapsed the content goes and the dialog closes itself, unless
    // another panel covers it.
    if (const auto custodia = abertura->opcoes.custodia) {
        QObject::connect(
            custodia.get(), &janelas_mensagens::CustodiaDoPedido::mudou, caixa, [abertura, caixa, p] {
                if (abertura->valida() && abertura->opcoes.custodia->valido()) return;
                for (QWidget* filho : caixa->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    filho->hide();
                QTimer::singleShot(0, caixa, [abertura, p] {
                    if (p && abertura->contexto && largura::painelAberto(abertura->contexto) == p)
                        p->fechar();
                });
            });
    }
    // Right after the dialog is on screen.
    if (abertura->opcoes.aoAbrir)
        QTimer::singleShot(0, caixa, [abertura] {
            if (abertura->valida()) abertura->opcoes.aoAbrir();
        });
    return caixa;
}

} // namespace

QCoro::Task<> abrirNotificacoesDoChatSite(QWidget* contexto, QString chatId, OpcoesDasNotificacoes opcoes) {
    auto abertura = std::make_shared<Abertura>();
    abertura->contexto = contexto;
    abertura->opcoes = std::move(opcoes);
    try {
        abertura->caminho = u"/site/"_s + MensagensApi::segmento(chatId) + u"/notificacoes"_s;
        const Json lido = co_await abertura->pedir(u"GET"_s, std::nullopt);
        if (!abertura->valida()) co_return;
        auto escolha = std::make_shared<Escolha>();
        escolha->modo = textoDe(lido, "modo", u"humano"_s);
        escolha->silencio = Json{
            {"ligado", false}, {"dias", Json::array({0, 1, 2, 3, 4, 5, 6})}, {"fuso", "America/Sao_Paulo"}};
        if (const Json* s = json::campo(lido, "silencio"); s && s->is_object())
            for (auto it = s->begin(); it != s->end(); ++it)
                escolha->silencio[it.key()] = it.value();
        const QString inicio = textoDe(escolha->silencio, "inicio", u"22:00"_s);
        const QString fim = textoDe(escolha->silencio, "fim", u"08:00"_s);
        const QString fuso = textoDe(escolha->silencio, "fuso", QString());
        std::function<QWidget*(largura::Painel&)> construir = [abertura, escolha, inicio, fim,
                                                               fuso](largura::Painel& painel) {
            return conteudo(painel, abertura, escolha, inicio, fim, fuso);
        };
        largura::OpcoesDoPainel forma;
        forma.largura = 460;
        forma.altura = 560;
        co_await largura::abrirPainel(abertura->contexto, std::move(construir), std::move(forma));
    } catch (...) {
        if (abertura->valida())
            visual_mensagens::avisarMensagens(
                abertura->contexto, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

QCoro::Task<> abrirNotificacoesDoPedido(QWidget* contexto,
                                        janelas_mensagens::PedidoDeNotificacoesSite pedido) {
    OpcoesDasNotificacoes opcoes;
    opcoes.sessao = pedido.sessao;
    opcoes.custodia = pedido.custodia;
    const std::shared_ptr<janelas_mensagens::CustodiaDoPedido> custodia = pedido.custodia;
    const std::function<bool()> valida = pedido.aindaValido;
    opcoes.aindaValido = [custodia, valida] {
        return (!custodia || custodia->valido()) && (!valida || valida());
    };
    opcoes.aoAbrir = pedido.aoAbrir;
    co_await abrirNotificacoesDoChatSite(contexto, pedido.siteId, std::move(opcoes));
}

QCoro::Task<std::optional<QVariant>> _dialogoDoChatSite(QWidget* contexto, QString nome, QString titulo,
                                                        QString texto, QList<BotaoDoDialogo> botoes,
                                                        QString selecionavel) {
    std::function<QWidget*(largura::Painel&)> construir = [=](largura::Painel& painel) -> QWidget* {
        auto* caixa = new QWidget;
        caixa->setObjectName(nome);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        auto* t = componentes::rotulo(titulo, "tituloDeDialogo");
        t->setObjectName(u"titulo"_s);
        t->setTextFormat(Qt::PlainText);
        t->setWordWrap(true);
        coluna->addWidget(t);
        auto* corpo = componentes::rotulo(texto, "secundario");
        corpo->setObjectName(u"conteudo"_s);
        corpo->setTextFormat(Qt::PlainText);
        corpo->setWordWrap(true);
        coluna->addWidget(corpo);
        if (!selecionavel.isNull()) {
            auto* valor = new QLabel(selecionavel);
            valor->setObjectName(u"selecionavel"_s);
            valor->setTextFormat(Qt::PlainText);
            valor->setWordWrap(true);
            valor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            QFont f = valor->font();
            f.setFamily(tema::familiaMonoespacada());
            valor->setFont(f);
            const tema::Cores& c = tema::atual().cores();
            valor->setStyleSheet(
                u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 8px; }"_s.arg(
                    tema::css(c.containerMaisAlto), tema::css(c.naSuperficie)));
            coluna->addWidget(valor);
        }
        coluna->addStretch();
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        QPointer<largura::Painel> p(&painel);
        for (int i = 0; i < botoes.size(); ++i) {
            const BotaoDoDialogo& b = botoes[i];
            QString rotulo = b.texto;
            auto* botao =
                componentes::botao(rotulo.replace(u'&', u"&&"_s), b.preenchido ? "preenchido" : nullptr);
            botao->setObjectName(u"botao-"_s + QString::number(i));
            const QVariant valor = b.valor;
            QObject::connect(botao, &QPushButton::clicked, botao, [p, valor] {
                if (p) p->fechar(valor);
            });
            linha->addWidget(botao);
        }
        coluna->addLayout(linha);
        return caixa;
    };
    largura::OpcoesDoPainel forma;
    forma.largura = 460;
    forma.altura = selecionavel.isNull() ? 300 : 360;
    co_return co_await largura::abrirPainel(contexto, std::move(construir), std::move(forma));
}

} // namespace chat_do_site
