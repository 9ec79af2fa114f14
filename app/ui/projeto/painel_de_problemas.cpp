#include "ui/projeto/painel_de_problemas.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace painel_de_problemas {

QList<ProblemaCodigo> filtrados(const QList<ProblemaCodigo>& problemas, std::optional<Severidade> filtro) {
    QList<ProblemaCodigo> r;
    for (const ProblemaCodigo& p : problemas)
        if (!filtro || p.severidade == *filtro) r.append(p);
    std::stable_sort(r.begin(), r.end(), [](const ProblemaCodigo& a, const ProblemaCodigo& b) {
        return int(a.severidade) < int(b.severidade);
    });
    return r;
}

qsizetype contar(const QList<ProblemaCodigo>& problemas, Severidade severidade) {
    return std::count_if(problemas.cbegin(), problemas.cend(),
                         [severidade](const ProblemaCodigo& p) { return p.severidade == severidade; });
}

QString subtitulo(const ProblemaCodigo& problema) {
    const QString nome = problema.caminho.section(u'/', -1).section(u'\\', -1);
    QString texto =
        idioma::t(u"%1 · Linha %2, coluna %3"_s).arg(nome).arg(problema.linha).arg(problema.coluna);
    if (!problema.codigo.isEmpty()) texto += u" · "_s + problema.codigo;
    return texto;
}

PainelDeProblemas::PainelDeProblemas(QList<ProblemaCodigo> problemas,
                                     std::function<void(ProblemaCodigo)> escolher, QWidget* pai)
    : QWidget(pai), _problemas(std::move(problemas)), _escolher(std::move(escolher)) {
    setObjectName(u"painel-de-problemas"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    coluna->setSpacing(tema::espaco::p);
    auto* topo = new QHBoxLayout;
    topo->addWidget(componentes::iconeFixo(u"inseto"_s, c.primaria, 20));
    topo->addWidget(componentes::textoSimples(idioma::t(u"Problemas"_s), tema::Papel::tituloDeLista,
                                              c.naSuperficie, true),
                    1);
    auto* total = componentes::textoSimples(QString::number(_problemas.size()), tema::Papel::legenda,
                                            c.naSuperficieVariante);
    total->setObjectName(u"total-de-problemas"_s);
    topo->addWidget(total);
    coluna->addLayout(topo);

    auto* faixa = new QWidget;
    auto* chips = new QHBoxLayout(faixa);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(tema::espaco::xs);
    const struct {
        const char* chave;
        QString rotulo;
        std::optional<Severidade> severidade;
    } opcoes[] = {{"filtro-todos", u"Todos"_s, std::nullopt},
                  {"filtro-erros", u"Erros"_s, Severidade::erro},
                  {"filtro-avisos", u"Avisos"_s, Severidade::aviso},
                  {"filtro-informacoes", u"Informações"_s, Severidade::informacao}};
    for (const auto& o : opcoes) {
        const qsizetype n = o.severidade ? contar(_problemas, *o.severidade) : _problemas.size();
        auto* chip = new QToolButton(faixa);
        chip->setObjectName(QString::fromLatin1(o.chave));
        chip->setText(idioma::t(o.rotulo) + u' ' + QString::number(n));
        chip->setCheckable(true);
        chip->setAutoRaise(true);
        // The chosen filter reads as a filled chip.
        chip->setStyleSheet(u"QToolButton { border-radius: 12px; padding: 4px 10px; }"
                            u" QToolButton:checked { background: %1; color: %2; }"_s.arg(
                                tema::css(c.containerPrimario), tema::css(c.naContainerPrimario)));
        const std::optional<Severidade> severidade = o.severidade;
        connect(chip, &QToolButton::clicked, this, [this, severidade] { definirFiltro(severidade); });
        chips->addWidget(chip);
        _chips.append(chip);
    }
    chips->addStretch(1);
    auto* rolagem = new QScrollArea;
    rolagem->setWidget(faixa);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setFixedHeight(faixa->sizeHint().height() + 4);
    coluna->addWidget(rolagem);
    coluna->addWidget(componentes::divisor(this));

    _lista = new QListWidget(this);
    _lista->setObjectName(u"lista-de-problemas"_s);
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setWordWrap(true);
    connect(_lista, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int i = item->data(Qt::UserRole).toInt();
        const QList<ProblemaCodigo> vistos = filtrados(_problemas, _filtro);
        if (i >= 0 && i < vistos.size() && _escolher) _escolher(vistos.at(i));
    });
    connect(_lista, &QListWidget::itemClicked, _lista, &QListWidget::itemActivated);
    coluna->addWidget(_lista, 1);
    _vazio = componentes::textoSimples(idioma::t(u"Nenhum problema encontrado."_s), tema::Papel::corpo,
                                       c.naSuperficieVariante);
    _vazio->setObjectName(u"sem-problemas"_s);
    _vazio->setAlignment(Qt::AlignCenter);
    coluna->addWidget(_vazio, 1);
    _desenhar();
}

void PainelDeProblemas::definirFiltro(std::optional<Severidade> filtro) {
    _filtro = filtro;
    _desenhar();
}

void PainelDeProblemas::_desenhar() {
    const tema::Cores& c = tema::atual().cores();
    for (int i = 0; i < _chips.size(); ++i)
        _chips.at(i)->setChecked(i == 0 ? !_filtro : (_filtro && int(*_filtro) == i - 1));
    _lista->clear();
    const QList<ProblemaCodigo> vistos = filtrados(_problemas, _filtro);
    for (int i = 0; i < vistos.size(); ++i) {
        const ProblemaCodigo& p = vistos.at(i);
        const QString icone = p.severidade == Severidade::erro    ? u"erro"_s
                              : p.severidade == Severidade::aviso ? u"aviso"_s
                                                                  : u"info"_s;
        const QColor cor = p.severidade == Severidade::erro    ? c.erro
                           : p.severidade == Severidade::aviso ? QColor(0xFFF57C00)
                                                               : c.primaria;
        // The server's message is outside text: a list row shows it as written.
        auto* item = new QListWidgetItem(recursos::iconeDaInterface(icone, cor),
                                         p.mensagem + u'\n' + subtitulo(p), _lista);
        item->setData(Qt::UserRole, i);
    }
    _lista->setVisible(!vistos.isEmpty());
    _vazio->setVisible(vistos.isEmpty());
}

QCoro::Task<std::optional<ProblemaCodigo>> mostrar(QWidget* contexto, QList<ProblemaCodigo> problemas) {
    if (!contexto || !contexto->window()) co_return std::nullopt;
    auto escolhido = std::make_shared<std::optional<ProblemaCodigo>>();
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 560;
    opcoes.altura = std::min(560, int(contexto->window()->height() * 0.72));
    const QList<ProblemaCodigo> lista = problemas;
    co_await largura::abrirPainel(
        contexto,
        [lista, escolhido, altura = opcoes.altura](largura::Painel& painel) -> QWidget* {
            QPointer<largura::Painel> p = &painel;
            auto* conteudo = new PainelDeProblemas(lista, [p, escolhido](ProblemaCodigo problema) {
                *escolhido = problema;
                if (p) p->fechar(QVariant(true));
            });
            // The panel takes its whole height, whatever the list holds.
            conteudo->setMinimumHeight(altura - 2 * tema::espaco::g);
            return conteudo;
        },
        opcoes);
    co_return *escolhido;
}

} // namespace painel_de_problemas
