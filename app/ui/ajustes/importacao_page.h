#pragma once

// The import page of the settings: finds other coding assistants' histories on this
// computer, reads one source, marks the conversations already here and imports the ones
// the person picks, with progress and the count written. A switch keeps the imported
// sources in sync at every start.

#include "core/app_state/importacao.h"
#include "core/app_state/servicos.h"
#include "core/conversas/importador.h"
#include "ui/ajustes/servicos_dos_ajustes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class Interruptor;

class ImportacaoPage : public QWidget {
    Q_OBJECT
public:
    // Imports into the local account of `sessao`, with the provider in use of `provedores`, and
    // refreshes `lista`.
    explicit ImportacaoPage(const SessaoDaConta& sessao = servicos::sessaoDaConta(),
                            const Provedores& provedores = servicos::provedores(),
                            ListaDeConversas& lista = servicos::lista(), QWidget* pai = nullptr,
                            ServicosDosAjustes ajustes = {});

    // Lists the sources found (run once when the page opens).
    QCoro::Task<> procurar();
    // Lists the conversations of one source, marking those already imported.
    QCoro::Task<> lerFonte(QString fonte);
    // Imports the checked conversations; answers how many were written.
    QCoro::Task<int> importarSelecionadas();

    // "{n} conversas novas ou atualizadas", or the text for nothing new (translated).
    static QString textoDoResultado(int escritas);
    QString resultado() const;
    int quantidadeNaLista() const { return static_cast<int>(_lidas.size()); }

private:
    void _mostrarFontes(const QList<FonteDeImportacao>& fontes);
    void _atualizarBotao();

    app_state::ServicosDaImportacao _servicos;
    ServicosDosAjustes _ajustes;
    QVBoxLayout* _fontes = nullptr;
    QVBoxLayout* _conversas = nullptr;
    QLabel* _situacao = nullptr;
    QLabel* _resultado = nullptr;
    QProgressBar* _progresso = nullptr;
    QPushButton* _importar = nullptr;
    Interruptor* _sincronizar = nullptr;
    QList<ConversaDeFora> _lidas;
    QList<QPointer<QCheckBox>> _marcas;
    bool _ocupada = false;
};
